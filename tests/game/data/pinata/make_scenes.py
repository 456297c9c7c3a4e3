# Writes the two play scenes of the piñata fixture: "Strike" (a short road
# with nothing in the ball's way) and "Hazard" (a trap on the road in the
# variance the first try picks). Run from this folder after changing it.
import json

CURVE = [[0, 0, 1, 1], [1, 1, 1, 1]]
def var(a): return {"useMode": "useVariable", "variable": {"asset": a}}

def content(hazard):
    trap = {"name": "Trap", "layer": "Hazard", "position": [0, 0.5, 15],
            "components": [{"class": "BoxCollider", "fields": {"size": [4, 1, 1]}}, {"class": "DeadlyTrap"}],
            "children": [{"name": "Shape", "components": [{"class": "BoxCollider", "fields": {"size": [4, 1, 1]}}]}]}
    return {"name": "Road1", "children": [
        {"name": "StartPos", "position": [0, 0.5, 2]},
        {"name": "Var1", "active": False, "children": [trap] if hazard else []},
        {"name": "Finish", "position": [0, 0.5, 30], "components": [
            {"class": "BoxCollider", "fields": {"isTrigger": True, "size": [20, 4, 1]}}, {"class": "FinishTrigger"}]}]}

def scene(hazard):
    ball = {"name": "Ball0", "id": "ball0", "active": False, "position": [0, 0.5, 0], "layer": "Ball", "components": [
        {"class": "Rigidbody", "fields": {"mass": 1, "useGravity": False, "constraints": 112}},
        {"class": "SphereCollider", "fields": {"radius": 0.5}},
        {"class": "BallScript", "fields": {"rayLength": 4, "brickLayer": ["Brick"], "coinsLayer": ["Coin"],
                                           "signalPower": 1, "hitPower": 2, "coinHitPower": 1, "blowness": 1,
                                           "signalWithSize": 0.5, "size": {"asset": "size"}}},
        {"class": "PlayerBall", "enabled": False, "fields": {
            "ang0": 20, "ang1": 30, "dist0": 10, "dist1": 14, "shift0": 0, "shift1": 0.05, "fov0": 40, "fov1": 44,
            "camAngCurve": CURVE, "camDistCurve": CURVE, "camFovCurve": CURVE, "camShiftCurve": CURVE,
            "endSpeedCurve": CURVE, "distance": 10, "speedForward0": 10, "speedForward1": 12,
            "speedForvardCurve": CURVE, "sensitivity": 8, "sizeVolumeIncrease": 0.5, "sizeMassIncrease": 1.2,
            "scaleTime": 0.2, "finishAccelerate": 2, "finishAccelerateTime": 0.5, "finishCameraFollowTime": 1,
            "finishCameraUpTime": 0.5, "upVelocity": 0, "gravity": 5, "setStartSize": 0, "rotScale": 50,
            "size": var("size"), "ballVisual": {"object": "Ball0/Visual"}, "ballDestroyed": {"object": "Ball0/Pieces"},
            "shakeHitSimple": {"asset": "shakeHit"}, "shakeHitPerfect": {"asset": "shakeHit"},
            "shakeDeath": {"asset": "shakeDeath"}, "kAcc": 0.3}}],
        "children": [{"name": "Visual", "children": [{"name": "BallLowPoly"}]},
                     {"name": "Pieces", "active": False, "children": [
                         {"name": "P%d" % i, "layer": "Collision3", "position": [0.2 * (i - 1), 0, 0],
                          "components": [{"class": "SphereCollider", "fields": {"radius": 0.15}},
                                         {"class": "Rigidbody", "fields": {"mass": 0.2}}]} for i in range(3)]}]}
    gm = {"class": "GameplayManager", "fields": {
        "fogChange": CURVE, "fogChangeTime": 1, "smackF": 0.5,
        "fallTime": 0.6, "fallTimeGuarantee": 0.5, "coinDestrTick": 0.05, "endDelayTryAgain": 2,
        "increaseAfterNCoins": 3, "moneyToEndLevel": 0.5, "zedShift": 100, "lvlTransitionTime": 2,
        "endDelayControls": 0.5, "endDelayEndScreen": 30, "endLooseDelay": 1,
        "transitionCurve": CURVE, "cameraSlowDown": CURVE, "initialCamCurve": CURVE, "perfectSlowmoTime": CURVE,
        "timeOfTimescaleChange": 1, "timeOfMaterialChange": 1, "camTime": 0.5, "camDelay": 0.1,
        "whiteInCurve": CURVE, "whiteOutCurve": CURVE, "whiteInTime": 0.3, "whiteOutTime": 0.3,
        "tryAgainUI": {"object": "tryAgain"}, "ball0": {"object": "ball0"}, "levelsArray": {"object": "levels"},
        "contentParent": {"object": "contents"}, "stand": {"object": "stand"}, "levelDesign": {"object": "design"},
        "endScreen": {"object": "endScreen"}, "looseScreen": {"object": "looseScreen"},
        "mainMenu": {"object": "mainMenu"}, "mm_logo": {"object": "logo"}, "mm_line": {"object": "line"},
        "textFloat": {"object": "bossTitle"}, "whiteCover": {"object": "white", "class": "UIImage"},
        "levelN": var("levelN"), "levelTry": var("levelTry"), "coinsAmount": var("coinsAmount"), "gem": var("gem"),
        "points": var("points"), "size": var("size"), "coinsPercentage": var("coinsPercentage"),
        "moneyPercentage": var("moneyPercentage"), "money": var("money"),
        "moneyPercentageInt": var("moneyPercentageInt"), "gameStarted": var("gameStarted"),
        "firstPlayInSession": var("firstPlayInSession"), "onTryAgain": {"asset": "onTryAgain"},
        "onRestart": {"asset": "onRestart"}, "onPlayPressed": {"asset": "onPlayPressed"},
        "coinMat": {"asset": "coinMat"}, "coinMatStart": {"asset": "coinMatStart"},
        "coinMatEnd": {"asset": "coinMatEnd"}, "fallenCoinMat": {"asset": "fallenCoinMat"},
        "coinValues": [1, 2], "taSO": {"asset": "coinPoses"},
        "pinataFixed": {"asset": "pinataFixed"}, "schemeFixed": {"asset": "schemeFixed"},
        "schemeTaken": {"asset": "schemeTaken"}, "colorSchemeExternal": True}}
    objects = [
        {"name": "Host", "components": [{"class": "SingletonHost"}]},
        {"name": "Rig", "id": "rig", "position": [0, 4, -8], "rotation": [20, 0, 0],
         "components": [{"class": "CameraThirdPerson", "enabled": False, "fields": {"angX": 20, "distance": 10, "fov": 40}}],
         "children": [{"name": "Main Camera", "tag": "MainCamera", "components": [{"class": "Camera", "fields": {"fieldOfView": 40}}],
                       "children": [{"name": "Shake", "components": [{"class": "ShakeTransform"}]}]}]},
        {"name": "Ground", "layer": "Ground", "position": [0, -0.5, 50],
         "components": [{"class": "BoxCollider", "fields": {"size": [40, 1, 200]}}]},
        ball,
        {"name": "Levels", "id": "levels", "children": [
            {"template": "pinata_small", "name": "Pinata1", "active": False, "position": [0, 1.45, 40]}]},
        {"name": "Contents", "id": "contents", "children": [{"name": "Group1", "children": [content(hazard)]}]},
        {"name": "Stand", "id": "stand", "layer": "Ground", "position": [0, 0.05, 40],
         "components": [{"class": "BoxCollider", "fields": {"size": [6, 0.1, 6]}}]},
        {"name": "Design", "id": "design"},
        {"name": "EndScreen", "id": "endScreen", "active": False},
        {"name": "LooseScreen", "id": "looseScreen", "active": False},
        {"name": "TryAgain", "id": "tryAgain", "active": False},
        {"name": "BossTitle", "id": "bossTitle", "active": False},
        {"name": "Canvas", "components": [{"class": "Canvas"}], "children": [
            {"name": "MainMenu", "id": "mainMenu", "children": [{"name": "Logo", "id": "logo"}, {"name": "Line", "id": "line"}]},
            {"name": "White", "id": "white", "active": False, "components": [{"class": "RectTransform"}, {"class": "UIImage"}]}]},
        {"name": "Flow", "components": [gm,
            {"class": "LevelManager", "fields": {"z0": 0, "z1": 30, "deadY": -10, "progressPercentage": {"asset": "progress"}}},
            {"class": "SingletonPreferences", "fields": {"loadOnStart": True, "intToPersist": [{"asset": "levelN"}]}}]},
    ]
    return {"objects": objects}

for name, hazard in (("Strike", False), ("Hazard", True)):
    with open("scenes/%s.json" % name, "w") as f:
        json.dump(scene(hazard), f, indent=1)
