#!/usr/bin/env python3
# Writes the shipped piñata templates from brick layouts on a voxel grid,
# then runs the piñata tool on each: the neighbour graph of the bricks, the
# coins settled in the frozen shell, their poses written back.
#
#   python3 content/templates/make_pinatas.py build/rel/tools/pinata_tool
#
# Deterministic: the layouts are plain geometry and the tool's settling runs
# with fixed steps, so a second run writes the same files.
#
# The tool is checked before anything is written, and all the work happens
# in a scratch copy of the content folder: the shipped templates are replaced
# (each by one rename) only once every shape has gone through every step, so
# a failure half-way leaves them as they were.
import json, math, os, shutil, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)

def comp(cls, fields=None):
    return {"class": cls, "fields": fields or {}}

def look(primitive, scale, material, position=None):
    node = {"name": "Look", "scale": scale,
            "components": [comp("MeshRenderer", {"primitive": primitive, "material": {"asset": material}})]}
    if position: node["position"] = position
    return node

def shell(inside):
    """Voxels inside the shape with at least one face neighbour outside it."""
    cells = set()
    rng = range(-12, 13)
    for y in rng:
        for z in rng:
            for x in rng:
                if inside(x, y, z): cells.add((x, y, z))
    out = []
    for (x, y, z) in sorted(cells, key=lambda c: (c[1], c[2], c[0])):
        n6 = [(x + 1, y, z), (x - 1, y, z), (x, y + 1, z), (x, y - 1, z), (x, y, z + 1), (x, y, z - 1)]
        if any(c not in cells for c in n6): out.append((x, y, z))
    interior = [c for c in cells if c not in set(out)]
    return out, interior

def template(content, name, inside, size, coins, gems, materials, mass, hang):
    cells, interior = shell(inside)
    # Centred on the rope: the shape hangs level.
    mid = [(min(c[i] for c in cells) + max(c[i] for c in cells)) / 2 for i in range(3)]
    cells = [tuple(c[i] - mid[i] for i in range(3)) for c in cells]
    interior = [tuple(c[i] - mid[i] for i in range(3)) for c in interior]
    top = max(c[1] for c in cells)
    bricks = []
    for i, (x, y, z) in enumerate(cells):
        mat = materials[int(round(x + y + z)) % len(materials)]
        bricks.append({"name": "B%d" % i, "layer": "Brick", "position": [x * size, y * size, z * size],
                       "components": [comp("BoxCollider", {"size": [size * 0.98] * 3}),
                                      comp("BrickScript", {"brickMask": ["Brick"], "size": [size] * 3,
                                                           "basis": y == top})],
                       "children": [look("Cube", [size * 0.98] * 3, mat)]})
    # Coins start in a loose grid low in the hollow and settle from there.
    r, t = 0.13, 0.035
    slots = sorted(interior, key=lambda c: (c[1], c[2], c[0]))
    per_cell = max(1, int(size / (r * 2.3)))
    placed = []
    for (x, y, z) in slots:
        for k in range(per_cell * per_cell * 2):
            if len(placed) == coins: break
            gx, gz, gy = k % per_cell, (k // per_cell) % per_cell, k // (per_cell * per_cell)
            step = size / per_cell
            placed.append([x * size - size / 2 + (gx + 0.5) * step, y * size - size / 2 + (gy + 0.5) * size / 2,
                           z * size - size / 2 + (gz + 0.5) * step])
        if len(placed) == coins: break
    if len(placed) < coins: sys.exit("%s: room for %d coins only" % (name, len(placed)))
    coin_nodes = []
    for i, p in enumerate(placed):
        gem = i % (coins // gems) == coins // gems - 1 if gems else False
        coin_nodes.append({"name": "C%d" % i, "tag": "Coin", "layer": "Coin", "position": p,
                           "components": [comp("BoxCollider", {"size": [r * 2, t, r * 2], "material": {"asset": "coinMat"}}),
                                          comp("Rigidbody", {"mass": 0.05, "angularDrag": 0.5, "collisionDetection": "Continuous"}),
                                          comp("CoinScript", {"gem": gem, "value": 5 if gem else 1})],
                           "children": [look("Sphere" if gem else "Cylinder",
                                             [r * 1.6, r * 1.6, r * 1.6] if gem else [r * 2, t, r * 2],
                                             "pinata.gem" if gem else "pinata.coin")]})
    top_y = (top + 0.5) * size
    # The rope reaches the stand's bar when the piñata hangs `hang` m high.
    rope_len, segs = BAR_Y - hang - top_y, 6
    rope = [{"name": "R%d" % i, "layer": "Collision3", "position": [0, top_y + rope_len * (i + 0.5) / segs, 0],
             "components": [comp("SphereCollider", {"radius": 0.05})],
             "children": [look("Cylinder", [0.08, rope_len / segs / 2, 0.08], "pinata.rope")]} for i in range(segs)]
    form = {"name": "Form", "layer": "Pinata",
            "components": [comp("Rigidbody", {"mass": mass, "drag": 0.5, "angularDrag": 2}),
                           comp("ConfigurableJoint", {"anchor": [0, top_y + rope_len, 0], "xMotion": "Locked",
                                                      "yMotion": "Locked", "zMotion": "Locked"}),
                           comp("PinjattaScript")],
            "children": [{"name": "Shards", "children": bricks},
                         {"name": "Coins", "active": False, "children": coin_nodes},
                         {"name": "Rope", "children": rope}]}
    path = os.path.join(content, "templates", name + ".json")
    with open(path, "w") as f:
        json.dump({"object": {"name": "Pinata", "children": [form]}}, f, indent=1)
    return len(bricks), len(coin_nodes)

def heart(x, y):
    """Inside the heart curve (x² + y² − 1)³ = x² y³, lobes up."""
    return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0

BAR_Y = 7.9  # the stand's bar in the play scene (content/scenes/wire_play.py)

SHAPES = {
    # A hollow cube, 6 bricks a side.
    "pinata_box": (lambda x, y, z: max(abs(x - 0.5), abs(y - 0.5), abs(z - 0.5)) <= 3, 0.5, 80, 4,
                   ["pinata.brickRed", "pinata.brickOrange"], 5, 1.9),
    # A barrel: a standing cylinder of bricks.
    "pinata_barrel": (lambda x, y, z: x * x + z * z <= 3.3 ** 2 and abs(y) <= 3.5, 0.42, 90, 5,
                      ["pinata.brickPink", "pinata.brickViolet"], 5, 2.0),
    # A tall tower, 5 by 9 by 5.
    "pinata_tower": (lambda x, y, z: abs(x) <= 2 and abs(z) <= 2 and abs(y) <= 4, 0.45, 80, 4,
                     ["pinata.brickGreen", "pinata.brickTeal"], 6, 2.4),
    # A heart standing upright, 11 bricks wide, 10 high and 5 deep: the two
    # lobes at the top carry it, the point hangs down.
    "pinata_heart": (lambda x, y, z: abs(z) <= 2 and heart(x / 4.6, (y + 1) / 4.6), 0.3, 90, 5,
                     ["pinata.brickRed", "pinata.brickPink"], 5, 1.9),
}

def check_tool(tool):
    """The tool runs: otherwise say how to build it, before anything is written."""
    hint = "build it with: cmake --build build/release --target pinata_tool"
    if not (os.path.isfile(tool) and os.access(tool, os.X_OK)):
        sys.exit("make_pinatas.py: no pinata tool at %s (%s)" % (tool, hint))
    try:
        subprocess.run([tool], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as e:
        sys.exit("make_pinatas.py: the pinata tool at %s does not run: %s (%s)" % (tool, e, hint))

def main():
    if len(sys.argv) != 2: sys.exit("usage: make_pinatas.py <pinata_tool>")
    tool = os.path.abspath(sys.argv[1])
    check_tool(tool)
    with tempfile.TemporaryDirectory(prefix="make_pinatas_") as scratch:
        work = os.path.join(scratch, "content")
        shutil.copytree(CONTENT, work)
        for name, (inside, size, coins, gems, mats, mass, hang) in SHAPES.items():
            b, c = template(work, name, inside, size, coins, gems, mats, mass, hang)
            print("%s: %d bricks, %d coins" % (name, b, c))
            poses = os.path.join(scratch, name + "_coins.json")
            for args in (["connect-shards", work, name], ["get-coin-positions", work, name, poses, "3"],
                         ["set-coin-positions", work, name, poses]):
                step = subprocess.run([tool] + args)
                if step.returncode != 0:
                    sys.exit("make_pinatas.py: %s %s failed (exit %d); nothing was written" %
                             (os.path.basename(tool), args[0], step.returncode))
        # Every shape is done: each template replaces the shipped one whole.
        for name in SHAPES:
            done = os.path.join(HERE, "." + name + ".json.new")
            shutil.copyfile(os.path.join(work, "templates", name + ".json"), done)
            os.replace(done, os.path.join(HERE, name + ".json"))

main()
