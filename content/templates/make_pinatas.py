#!/usr/bin/env python3
# Writes the piñata templates from the shapes of content/recipes/pinatas.json
# (a brick layout on a voxel grid, the brick size, coins, gems, materials,
# mass and hanging height), then runs the piñata tool on each: the neighbour
# graph of the bricks, the coins settled in the frozen shell, their poses
# written back.
#
#   python3 content/templates/make_pinatas.py build/rel/tools/pinata_tool [NAME ...] [--settle]
#
# Writes content/templates/<name>.json for each shape of the recipe (or each
# NAME), and nothing else; a template whose bytes would not change is not
# touched. The settled coin poses are content too: a template whose shell
# (its bricks) and coin count are as the recipe gives them keeps its coins'
# poses, so regenerating gives the shipped files byte for byte whatever the
# physics library does; a new shape, a changed shell or --settle lets the
# coins settle again. The layouts are plain geometry and the neighbour graph
# is stored in the template's order of bricks, so a second run writes the
# same files.
#
# The tool is checked before anything is written, and all the work happens
# in a scratch copy of the content folder: the templates are replaced (each
# by one rename) only once every shape has gone through every step, so a
# failure half-way leaves them as they were. A bad recipe is one error line
# naming the file, the shape and the field.
import json, math, os, re, shutil, subprocess, sys, tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CONTENT = os.path.dirname(HERE)
RECIPE = os.path.join(CONTENT, "recipes", "pinatas.json")
GRID = 12  # the voxel grid runs from -GRID to GRID on each axis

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
    rng = range(-GRID, GRID + 1)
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

def template(name, inside, size, coins, gems, materials, mass, hang):
    """The template document of one shape, before the tool's steps."""
    cells, interior = shell(inside)
    if not cells: raise RecipeError(name, "shape", "holds no bricks")
    if any(GRID in map(abs, c) for c in cells):
        raise RecipeError(name, "shape", "reaches the edge of the grid (%d bricks from the middle)" % GRID)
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
    if len(placed) < coins: raise RecipeError(name, "coins", "%d do not fit: there is room for %d" % (coins, len(placed)))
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
    if rope_len <= 0:
        raise RecipeError(name, "hang", "%g leaves no rope: the shape's top would be above the stand's bar (%g)"
                          % (hang, BAR_Y))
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
    return {"object": {"name": "Pinata", "children": [form]},
            "writtenBy": "content/templates/make_pinatas.py from content/recipes/pinatas.json: edit the recipe and "
                         "run it again rather than edit this file"}


class RecipeError(Exception):
    def __init__(self, name, field, what):
        super().__init__("%s: %s: field '%s': %s" % (os.path.relpath(RECIPE, CONTENT), name, field, what))


def number(name, entry, key, lo=None, above=None, whole=False, default=None):
    v = entry.get(key, default)
    ok = isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)
    ok = ok and (not whole or float(v).is_integer()) and (lo is None or v >= lo) and (above is None or v > above)
    if not ok:
        what = "a whole number" if whole else "a number"
        if lo is not None: what += " from %g" % lo
        if above is not None: what += " above %g" % above
        raise RecipeError(name, key, "must be %s (it is %s)" % (what, json.dumps(v)))
    return int(v) if whole else v


def triple(name, shape, key, default=None, positive=False):
    v = shape.get(key, default)
    if not (isinstance(v, list) and len(v) == 3 and all(isinstance(c, (int, float)) and not isinstance(c, bool)
                                                        and math.isfinite(c) and (c > 0 or not positive) for c in v)):
        raise RecipeError(name, "shape." + key, "must be three %snumbers" % ("positive " if positive else ""))
    return v


def heart(x, y):
    """Inside the heart curve (x² + y² − 1)³ = x² y³, lobes up."""
    return (x * x + y * y - 1) ** 3 - x * x * y ** 3 <= 0


SHAPE_KEYS = {"box": {"half", "centre"}, "cylinder": {"radius", "halfHeight"}, "heart": {"scale", "lift", "halfDepth"}}


def inside_of(name, shape):
    """The shape's test of a grid cell: a box (half sizes about a centre), a
    standing cylinder, or an upright heart with its lobes at the top."""
    if not isinstance(shape, dict) or shape.get("kind") not in SHAPE_KEYS:
        raise RecipeError(name, "shape", "must be an object whose 'kind' is one of: " + ", ".join(SHAPE_KEYS))
    kind = shape["kind"]
    for k in shape:
        if k != "kind" and k not in SHAPE_KEYS[kind]:
            raise RecipeError(name, "shape." + k, "unknown for a %s (it takes: %s)" % (kind, ", ".join(sorted(SHAPE_KEYS[kind]))))
    if kind == "box":
        (hx, hy, hz), (cx, cy, cz) = triple(name, shape, "half", positive=True), triple(name, shape, "centre", [0, 0, 0])
        return lambda x, y, z: abs(x - cx) <= hx and abs(y - cy) <= hy and abs(z - cz) <= hz
    if kind == "cylinder":
        r, h = number(name, shape, "radius", above=0), number(name, shape, "halfHeight", above=0)
        return lambda x, y, z: x * x + z * z <= r ** 2 and abs(y) <= h
    s, lift, d = number(name, shape, "scale", above=0), number(name, shape, "lift", default=0), \
        number(name, shape, "halfDepth", lo=0)
    return lambda x, y, z: abs(z) <= d and heart(x / s, (y + lift) / s)


BAR_Y = 7.9  # the stand's bar in the play scene (content/scenes/wire_play.py)
KEYS = {"name", "shape", "brickSize", "coins", "gems", "materials", "mass", "hang"}


def read_recipe():
    """Each shape of the recipe as the arguments of `template`, by name."""
    where = os.path.relpath(RECIPE, CONTENT)
    try:
        with open(RECIPE) as f: doc = json.load(f)
    except OSError as e:
        sys.exit("make_pinatas.py: cannot read %s: %s" % (RECIPE, e.strerror))
    except ValueError as e:
        sys.exit("make_pinatas.py: %s: not JSON: %s" % (where, e))
    if not isinstance(doc, dict) or not isinstance(doc.get("pinatas"), list) or not doc["pinatas"]:
        sys.exit("make_pinatas.py: %s: expected {\"pinatas\": [...]} with at least one shape" % where)
    shapes = {}
    for i, e in enumerate(doc["pinatas"]):
        name = e.get("name") if isinstance(e, dict) else None
        label = "pinatas[%d]" % i + (" ('%s')" % name if isinstance(name, str) else "")
        if not isinstance(e, dict): raise RecipeError(label, "-", "a shape is an object")
        for k in e:
            if k not in KEYS: raise RecipeError(label, k, "unknown (a shape takes: %s)" % ", ".join(sorted(KEYS)))
        if not isinstance(name, str) or not re.fullmatch(r"pinata_[A-Za-z0-9_]+", name):
            raise RecipeError(label, "name", "must be \"pinata_\" and letters, digits or _ (the template's file name)")
        if name in shapes: raise RecipeError(label, "name", "'%s' is used twice" % name)
        coins = number(label, e, "coins", lo=0, whole=True)
        gems = number(label, e, "gems", lo=0, whole=True)
        if gems > coins: raise RecipeError(label, "gems", "%d is more than the %d coins" % (gems, coins))
        mats = e.get("materials")
        if not (isinstance(mats, list) and mats and all(isinstance(m, str) and m for m in mats)):
            raise RecipeError(label, "materials", "must be a list of material asset ids")
        shapes[name] = (label, inside_of(label, e.get("shape")), number(label, e, "brickSize", above=0), coins, gems,
                        mats, number(label, e, "mass", above=0), number(label, e, "hang"))
    return shapes


def check_tool(tool):
    """The tool runs: otherwise say how to build it, before anything is written."""
    hint = "build it with: cmake --build build/release --target pinata_tool"
    if not (os.path.isfile(tool) and os.access(tool, os.X_OK)):
        sys.exit("make_pinatas.py: no pinata tool at %s (%s)" % (tool, hint))
    try:
        subprocess.run([tool], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    except (OSError, subprocess.TimeoutExpired) as e:
        sys.exit("make_pinatas.py: the pinata tool at %s does not run: %s (%s)" % (tool, e, hint))


def form_part(doc, child):
    """The children of Form/<child> of a template document, or None."""
    try:
        form = next(c for c in doc["object"]["children"] if c.get("name") == "Form")
        return next(c for c in form["children"] if c.get("name") == child)["children"]
    except (KeyError, TypeError, AttributeError, StopIteration):
        return None


def without_links(bricks):
    """The bricks as the layout gives them: without the tool's neighbour graph."""
    out = json.loads(json.dumps(bricks))
    for b in out:
        for c in b.get("components", []):
            if isinstance(c, dict) and isinstance(c.get("fields"), dict): c["fields"].pop("sideBricks", None)
    return out


def kept_poses(doc, path):
    """The coin poses of the template at `path` when its shell and coin count
    are those of `doc`: settled once, they are kept as they are."""
    try:
        with open(path) as f: old = json.load(f)
    except (OSError, ValueError):
        return None
    old_bricks, old_coins = form_part(old, "Shards"), form_part(old, "Coins")
    new_coins = form_part(doc, "Coins")
    if old_bricks is None or old_coins is None or len(old_coins) != len(new_coins): return None
    if without_links(old_bricks) != without_links(form_part(doc, "Shards")): return None
    poses = []
    for c in old_coins:
        if not isinstance(c, dict) or "position" not in c or "rotation" not in c: return None
        poses.append((c["position"], c["rotation"]))
    return poses


def run(tool, args):
    step = subprocess.run([tool] + args, capture_output=True, text=True)
    if step.returncode != 0:
        sys.exit("make_pinatas.py: %s %s failed (exit %d); nothing was written\n%s" %
                 (os.path.basename(tool), args[0], step.returncode, (step.stderr or step.stdout).strip()))


def main():
    args = sys.argv[1:]
    settle = "--settle" in args
    args = [a for a in args if a != "--settle"]
    if not args or args[0].startswith("-"):
        sys.exit("usage: make_pinatas.py <pinata_tool> [NAME ...] [--settle]")
    tool = os.path.abspath(args[0])
    try:
        shapes = read_recipe()
    except RecipeError as e:
        sys.exit("make_pinatas.py: %s" % e)
    names = args[1:] or list(shapes)
    for n in names:
        if n not in shapes:
            sys.exit("make_pinatas.py: %s names no shape '%s' (it has: %s)" %
                     (os.path.relpath(RECIPE, CONTENT), n, ", ".join(shapes)))
    check_tool(tool)
    with tempfile.TemporaryDirectory(prefix="make_pinatas_") as scratch:
        work = os.path.join(scratch, "content")
        shutil.copytree(CONTENT, work)
        said = {}
        for name in names:
            label, inside, size, coins, gems, mats, mass, hang = shapes[name]
            try:
                doc = template(label, inside, size, coins, gems, mats, mass, hang)
            except RecipeError as e:
                sys.exit("make_pinatas.py: %s" % e)
            poses = None if settle else kept_poses(doc, os.path.join(HERE, name + ".json"))
            if poses:
                for node, (p, q) in zip(form_part(doc, "Coins"), poses): node["position"], node["rotation"] = p, q
            with open(os.path.join(work, "templates", name + ".json"), "w") as f: json.dump(doc, f, indent=1)
            store = os.path.join(scratch, name + "_coins.json")
            steps = [["connect-shards", work, name]]
            if not poses:
                steps += [["get-coin-positions", work, name, store, "3"], ["set-coin-positions", work, name, store]]
            for step in steps: run(tool, step)
            said[name] = "%d bricks, %d coins (%s)" % (len(form_part(doc, "Shards")), coins,
                                                       "poses kept" if poses else "coins settled")
        # Every shape is done: each changed template replaces the old one whole.
        for name in names:
            made, shipped = os.path.join(work, "templates", name + ".json"), os.path.join(HERE, name + ".json")
            with open(made, "rb") as f: text = f.read()
            old = None
            if os.path.exists(shipped):
                with open(shipped, "rb") as f: old = f.read()
            if text == old:
                print("%s: unchanged" % name)
                continue
            done = os.path.join(HERE, "." + name + ".json.new")
            with open(done, "wb") as f: f.write(text)
            os.replace(done, shipped)
            print("%s: %s %s" % (name, "wrote" if old is None else "rewrote", said[name]))


main()
