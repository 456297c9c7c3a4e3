#!/usr/bin/env python3
# Wires the play scene's piñatas, stand and interface into Play.json (in
# place; running it again changes nothing).   python3 content/scenes/wire_play.py
import json, os

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Play.json")
def var(a): return {"useMode": "useVariable", "variable": {"asset": a}}
def const(v): return {"constantValue": v}
def comp(cls, fields=None): return {"class": cls, "fields": fields or {}}
def rect(amin, amax, pivot, pos, size):
    return comp("RectTransform", {"anchorMin": amin, "anchorMax": amax, "pivot": pivot,
                                  "anchoredPosition": pos, "sizeDelta": size})
def text(s, size, color="#FFFFFF"):
    return comp("UIText", {"text": s, "fontSize": size, "color": color, "alignment": "MiddleCenter"})
def image(color, sprite=None):
    f = {"color": color}
    if sprite: f["sprite"] = {"asset": sprite}
    return comp("UIImage", f)

def button(parent, name, oid, pos, label, trig, color):
    """A pressable button: the face sinks while held, `trig` fires on release."""
    face = name + "Face"
    return {"name": name, "id": oid, "components": [
        rect([0.5, 0], [0.5, 0], [0.5, 0], pos, [640, 180]),
        comp("UIButtonLogic", {"buttonTop": {"object": parent + "/" + name + "/" + face, "class": "UIImage"}, "pressDepth": 16,
                               "pressedTrig": {"asset": "ui.press"}, "outtedTrig": {"asset": "ui.release"},
                               "outtedGeneralTrig": {"asset": "ui.missed"}, "actionTrig": {"asset": trig}})],
        "children": [{"name": face, "components": [
            rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image(color),
            comp("UIClickerReciever", {"reactOnPress": {"asset": "ui.press"}, "reactOnOut": {"asset": "ui.release"}})],
            "children": [{"name": "Label", "components": [rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]),
                                                          text(label, 72)]}]}]}

def screen(oid, name, title, sub, face, control, trig):
    return {"name": name, "id": oid, "active": False, "components": [
        rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image([0, 0, 0, 0.45])], "children": [
        {"name": "Title", "components": [rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 420], [0, 160]), text(title, 110)]},
        {"name": "Sub", "components": [rect([0, 0.5], [1, 0.5], [0.5, 0.5], [0, 280], [0, 100]), text(sub, 56)]},
        {"name": "Face", "id": oid + "Face", "components": [rect([0.5, 0.5], [0.5, 0.5], [0.5, 0.5], [0, 0], [320, 320]),
                                                             image("#FFFFFF", face)]},
        button("Canvas/" + name, name + "Button", oid + "Button", [0, 320], control, trig, "#3AA8F2")]}

def main():
    with open(PATH) as f: scene = json.load(f)
    objs = scene["objects"]
    by = {o["name"]: o for o in objs}
    # Piñatas: four shapes hanging from the stand's bar (its height and the
    # hanging heights are those of content/templates/make_pinatas.py).
    by["Levels"]["children"] = [
        {"template": "pinata_box", "name": "Pinata1", "active": False, "position": [0, 1.9, 72]},
        {"template": "pinata_barrel", "name": "Pinata2", "active": False, "position": [0, 2.0, 72]},
        {"template": "pinata_tower", "name": "Pinata3", "active": False, "position": [0, 2.4, 72]},
        {"template": "pinata_heart", "name": "Pinata4", "active": False, "position": [0, 1.9, 72]}]
    # The stand's pieces are placed in world coordinates: the stand itself
    # stays at the origin (at z 72 it stood 72 further on, across the next
    # level's road).
    by["Stand"]["position"] = [0, 0, 0]
    by["Stand"]["children"] = [
        {"name": "Pole", "position": [0, 4, 76], "scale": [0.35, 8, 0.35],
         "components": [comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": "pinata.stand"}})]},
        {"name": "Bar", "position": [0, 7.9, 74], "scale": [0.3, 0.3, 4.3],
         "components": [comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": "pinata.stand"}})]},
        {"name": "Base", "layer": "Ground", "position": [0, 0.05, 72], "scale": [8, 0.1, 10],
         "components": [comp("BoxCollider", {"size": [1, 1, 1]}),
                        comp("MeshRenderer", {"primitive": "Cube", "material": {"asset": "game.road"}})]}]
    ball = by["Ball"]
    for c in ball["components"]:
        if c["class"] == "BallScript":
            c["fields"] = {"rayLength": 4, "brickLayer": ["Brick"], "coinsLayer": ["Coin"], "signalPower": 1,
                           "hitPower": 2, "coinHitPower": 1, "blowness": 1, "signalWithSize": 0.5,
                           "size": {"asset": "size"}}
        if c["class"] == "PlayerBall":
            c["fields"].update({"shakeHitSimple": {"asset": "shakeHit"}, "shakeHitPerfect": {"asset": "shakeHit"},
                                "shakeDeath": {"asset": "shakeDeath"}})
    # A variant's block is a hazard like the traps: a plain solid block
    # would hold the ball up on the road for good.
    for group in by["Contents"]["children"]:
        for content in group["children"]:
            for var in content.get("children", []):
                if not var["name"].startswith("Var"): continue
                for i, b in enumerate(var.get("children", [])):
                    if b["name"] != "Block" or b.get("layer") == "Hazard": continue
                    body = {"name": "Body", "scale": b.pop("scale", [1, 1, 1]),
                            "components": [comp("MeshRenderer", {"primitive": "Cube",
                                                                 "material": {"asset": "game.hazard"}}),
                                           comp("BoxCollider")]}
                    var["children"][i] = {"name": "Block", "position": b["position"], "layer": "Hazard",
                                          "components": [comp("DeadlyTrap")], "children": [body]}
    # The interface.
    canvas = by["Canvas"]
    canvas["components"] = [c for c in canvas["components"] if c["class"] in ("Canvas",)]
    canvas["components"] += [comp("CanvasRaycaster"), comp("UIClickerHost", {"onRaiseMissed": {"asset": "ui.missed"}})]
    keep = [c for c in canvas["children"] if c["name"] in ("MainMenu", "BossTitle")]
    menu = keep[0]
    menu["children"] = [c for c in menu["children"] if c["name"] in ("Logo", "Line")]
    for c in menu["children"]:
        c["components"][0]["fields"]["anchoredPosition"] = [0, -160 if c["name"] == "Logo" else -380]
    menu["children"].append(button("Canvas/MainMenu", "PlayButton", "playButton", [0, 420], "PLAY", "onPlayPressed", "#4CC25A"))
    menu["children"].append({"name": "HintText", "components": [
        rect([0, 0], [1, 0], [0.5, 0], [0, 220], [-160, 120]), text("or press SPACE; drag to steer", 48)]})
    hud = [
        {"name": "LevelLabel", "id": "levelLabel", "components": [
            rect([0, 1], [1, 1], [0.5, 1], [0, -40], [0, 110]), text("LEVEL 1", 80),
            comp("UIDynamicLabel", {"data": {"asset": "levelN"}, "prefix": const("LEVEL "),
                                    "postfix": const("")})]},
        {"name": "Money", "components": [
            rect([0, 1], [0, 1], [0, 1], [40, -430], [420, 90]), text("$0", 64, "#FFE070"),
            comp("UIDynamicLabel", {"data": {"asset": "money"}, "prefix": const("$"), "postfix": const("")})]},
        {"name": "Percent", "components": [
            rect([1, 1], [1, 1], [1, 1], [-40, -430], [320, 90]), text("0%", 64, "#FFE070"),
            comp("UIDynamicLabel", {"data": {"asset": "moneyPercentageInt"}, "prefix": const(""),
                                    "postfix": const("%")})]},
        {"name": "Smiley", "id": "smiley", "components": [
            rect([1, 1], [1, 1], [1, 1], [-40, -530], [150, 150]), image("#FFFFFF", "sprite.face0")]},
        {"name": "GemIcon", "id": "gemIcon", "components": [
            rect([0, 1], [0, 1], [0, 1], [40, -540], [90, 90]), image("#FFFFFF", "sprite.gem")]},
        {"name": "GemCount", "id": "gemCount", "components": [
            rect([0, 1], [0, 1], [0, 1], [140, -540], [240, 90]), text("0", 64, "#A0F0FF")]},
        {"name": "TryAgain", "id": "tryAgain", "active": False, "components": [
            rect([0, 1], [0, 1], [0.5, 0.5], [0, 0], [0, 0])], "children": [
            button("Canvas/TryAgain", "TryAgainButton", "tryAgainButton", [0, 120], "TRY AGAIN", "onTryAgain", "#F28C3A")]},
        screen("looseScreen", "LooseScreen", "OOPS!", "the ball broke", "sprite.faceLost", "TRY AGAIN", "onTryAgain"),
        screen("endScreen", "EndScreen", "BOSS BEATEN!", "all the coins are yours", "sprite.face5", "CONTINUE",
               "onTryAgain"),
        {"name": "White", "id": "white", "active": False, "components": [
            rect([0, 0], [1, 1], [0.5, 0.5], [0, 0], [0, 0]), image([1, 1, 1, 0])]}]
    # The in-play try-again control sits at the bottom centre.
    hud[6]["components"][0] = rect([0.5, 0], [0.5, 0], [0.5, 0], [0, 0], [0, 0])
    canvas["children"] = keep + hud
    scene["objects"] = [o for o in objs if o["name"] not in ("EndScreen", "LooseScreen", "TryAgain")]
    if "Host" not in by:
        scene["objects"].insert(0, {"name": "Host", "components": [comp("SingletonHost")]})
    flow = next(o for o in scene["objects"] if o["name"] == "Flow")
    gm = flow["components"][0]["fields"]
    gm.update({
        "fallTime": 0.6, "fallTimeGuarantee": 0.5, "coinDestrTick": 0.04, "endDelayTryAgain": 2,
        "increaseAfterNCoins": 3, "coinValues": [1, 2, 5],
        "coinMat": {"asset": "coinMat"}, "coinMatStart": {"asset": "coinMatStart"},
        "coinMatEnd": {"asset": "coinMatEnd"}, "fallenCoinMat": {"asset": "fallenCoinMat"},
        "taSO": {"asset": "coinPoses"},
        "smileWinParent": {"object": "smiley"},
        "smilesWin": [{"asset": "sprite.face%d" % i} for i in range(6)],
        "smilesLoose": [{"asset": "sprite.faceLost"}],
        "smileWinImg": {"object": "smiley", "class": "UIImage"},
        "smileLooseImg": {"object": "looseScreenFace", "class": "UIImage"},
        "gemIco": {"object": "gemIcon", "class": "UIImage"},
        "gemsText": {"object": "gemCount", "class": "UIText"},
        "levelText1": {"object": "levelLabel", "class": "UIDynamicLabel"}})
    with open(PATH, "w") as f: json.dump(scene, f, indent=1)

main()
