#!/usr/bin/env python3
"""The balance report: how hard each level content and variant is.

Has the autoplay bot play the game headless with several skills and seeds,
keeps one JSON line per attempt, and writes one HTML file (pictures drawn in
as SVG, nothing fetched) with the difficulty curve over the levels of a run,
a table per content and variant, and flags that name the recipe to change.

    python3 tools/balance_report.py [--game build/release/rollsmash]
        [--content DIR] [--out build/balance] [--seeds 10] [--levels 60]
        [--skills expert,human,novice,idle] [--groups 1,2,3,4] [--jobs N]
    python3 tools/balance_report.py --from-attempts build/balance/attempts.jsonl
        [--content DIR] [--out DIR] [--levels N] [--skills ...]

With --from-attempts the bot plays nothing: the report is made again from
the attempts file of an earlier run (its seeds and groups are the file's;
--levels defaults to the highest level in it).

Every difficulty group of the play scene is played (the remote setting
`game_hardness` picks one per run), each as a player meets it: from level 1
to --levels, a lost level tried again (the next variant) up to three times
before the bot moves on to the next level. Runs are separate processes, one
chain of levels per group, skill and seed, spread over the machine's cores;
each run gets a data folder of its own, so no save is touched. The same
seeds give the same report.

Besides those runs, every variant of every level is played once more by
the expert and the idle bot (the sweep, two seeds), lost or not.

Flags, per content and variant:
  unwinnable  the expert bot never wins it
  trivial     the idle bot (no steering at all) wins it
  spike       the human-like bot's win rate (all its attempts at a level, all
              seeds) drops by more than --spike from one level to the next
              (flagged on the variant met first at the later level)
  dull        for most of the road (share of rolling time --dull) no hazard
              is within reach ahead
"""
import argparse
import html
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from collections import defaultdict
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKILL_COLOURS = {"expert": "#1f6fd1", "human": "#d1401f", "novice": "#8a3fd1", "idle": "#6b6b6b"}
MAX_TRIES = 3


def fail(message):
    sys.exit("balance_report.py: " + message)


ATTEMPT_FIELDS = {"hardness": int, "level": int, "content": str, "variant": int, "try": int, "skill": str,
                  "seed": int, "outcome": str, "mode": str}


def read_attempts(path):
    """The attempts of an earlier run, one JSON object a line, each with the
    fields the report is made from."""
    try:
        with open(path) as f:
            lines = f.read().splitlines()
    except OSError as e:
        fail("%s: %s" % (path, e.strerror or e))
    attempts = []
    for n, line in enumerate(lines, start=1):
        if not line.strip():
            continue
        try:
            a = json.loads(line)
        except ValueError as e:
            fail("%s line %d: not JSON (%s)" % (path, n, e))
        if not isinstance(a, dict):
            fail("%s line %d: not an attempt (a JSON object)" % (path, n))
        for key, kind in ATTEMPT_FIELDS.items():
            if not isinstance(a.get(key), kind) or (kind is int and isinstance(a[key], bool)):
                fail("%s line %d: field '%s' missing or not %s" % (path, n, key, "a number" if kind is int else "text"))
        if a["level"] < 1:
            fail("%s line %d: field 'level' must be 1 or more" % (path, n))
        attempts.append(a)
    if not attempts:
        fail("%s: no attempts in it" % path)
    return attempts


def find_game():
    for d in ("build/release", "build/rel"):
        p = os.path.join(ROOT, d, "rollsmash")
        if os.path.isfile(p) and os.access(p, os.X_OK):
            return p
    fail("no game build found under build/ (./play builds build/release/rollsmash); name one with --game")


def level_contents(content_dir):
    """{group number: [(content name, template name), ...]} from the play scene."""
    path = os.path.join(content_dir, "scenes", "Play.json")
    try:
        with open(path) as f:
            scene = json.load(f)
    except (OSError, ValueError) as e:
        fail("%s: %s" % (path, e))

    def find(nodes):
        for n in nodes:
            if n.get("name") == "Contents":
                return n
            found = find(n.get("children", []))
            if found:
                return found
        return None

    contents = find(scene.get("objects", []))
    if not contents:
        fail("%s: no object 'Contents' (the difficulty groups)" % path)
    groups = {}
    for i, g in enumerate(contents.get("children", []), start=1):
        groups[i] = [(c.get("name", ""), c.get("template", "")) for c in g.get("children", [])]
    return groups


def content_at(groups, group, level):
    """The content a level shows: its index is the level number mod the count."""
    kept = groups.get(group) or []
    if not kept:
        return None
    return kept[level % len(kept)]


def recipe_for(content_dir, template):
    name = os.path.basename(template)
    return os.path.relpath(os.path.join(content_dir, "recipes", "levels", name + ".json"), ROOT)


def remote_settings(content_dir, group):
    """The release defaults, with the difficulty group to play."""
    settings = {"game_hardness": group, "pinata_blowness": 150}
    try:
        with open(os.path.join(content_dir, "publisher", "remote_defaults.json")) as f:
            settings.update({k: v for k, v in json.load(f).items() if k != "game_hardness"})
    except (OSError, ValueError):
        pass
    return settings


def run_chain(game, content_dir, group, skill, seed, levels, work):
    """Plays one group from level 1 to `levels` with one skill and seed,
    starting a new run past a level the bot gave up on. Returns the attempts."""
    attempts = []
    level = 1
    data = tempfile.mkdtemp(prefix="g%d_%s_%d_" % (group, skill, seed), dir=work)
    app = os.path.join(data, "rollsmash")
    os.makedirs(app, exist_ok=True)
    with open(os.path.join(app, "remote_settings.json"), "w") as f:
        json.dump(remote_settings(content_dir, group), f)
    runs = 0
    while level <= levels and runs < 2 * levels:
        runs += 1
        out = os.path.join(data, "attempts_%d.jsonl" % level)
        cmd = [game, "--headless", "--autoplay", "--bot-skill", skill, "--seed", str(seed),
               "--level", str(level), "--until-level", str(levels), "--levels", str(MAX_TRIES * (levels - level + 1)),
               "--max-tries", str(MAX_TRIES), "--attempts", out]
        if content_dir != os.path.join(ROOT, "content"):
            cmd += ["--content", content_dir]
        env = dict(os.environ, XDG_DATA_HOME=data, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        try:
            subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        except subprocess.TimeoutExpired:
            pass
        got = []
        if os.path.exists(out):
            with open(out) as f:
                for line in f:
                    if line.strip():
                        got.append(json.loads(line))
        got = [a for a in got if a["level"] <= levels]
        for a in got:
            a["mode"] = "run"
        attempts += got
        if not got:
            level += 1  # nothing came of this level: go on with the next
            continue
        last = got[-1]
        # A run stops when it reaches the last level, or gives up on one:
        # the next starts after it.
        level = last["level"] + 1
    return attempts


def run_once(game, content_dir, group, skill, seed, level, variant, work):
    """One attempt at one level and variant (the sweep that gives every
    variant to the expert and the idle bot, lost or not)."""
    data = tempfile.mkdtemp(prefix="s%d_%s_%d_%d_%d_" % (group, skill, seed, level, variant), dir=work)
    app = os.path.join(data, "rollsmash")
    os.makedirs(app, exist_ok=True)
    with open(os.path.join(app, "remote_settings.json"), "w") as f:
        json.dump(remote_settings(content_dir, group), f)
    out = os.path.join(data, "attempt.jsonl")
    cmd = [game, "--headless", "--autoplay", "--bot-skill", skill, "--seed", str(seed), "--level", str(level),
           "--variant", str(variant), "--levels", "1", "--attempts", out]
    if content_dir != os.path.join(ROOT, "content"):
        cmd += ["--content", content_dir]
    env = dict(os.environ, XDG_DATA_HOME=data, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    try:
        subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    except subprocess.TimeoutExpired:
        return []
    if not os.path.exists(out):
        return []
    with open(out) as f:
        got = [json.loads(line) for line in f if line.strip()]
    for a in got:
        a["mode"] = "sweep"
    return got


def variant_count(content_dir, groups):
    most = 1
    for kept in groups.values():
        for _, template in kept:
            try:
                with open(os.path.join(content_dir, "templates", template + ".json")) as f:
                    node = json.load(f).get("object", {})
            except (OSError, ValueError):
                continue
            most = max(most, sum("Var" in c.get("name", "") for c in node.get("children", [])))
    return most


def mean(xs):
    xs = [x for x in xs if x is not None]
    return sum(xs) / len(xs) if xs else None


def spread(xs):
    m = mean(xs)
    if m is None or len(xs) < 2:
        return 0.0
    return math.sqrt(sum((x - m) ** 2 for x in xs) / (len(xs) - 1))


def analyse(attempts, groups, content_dir, args):
    """Per level and skill: win rates per seed; per content and variant: the figures and flags."""
    skills = args.skills
    curve = defaultdict(lambda: defaultdict(list))  # (group, level) -> skill -> per-seed win shares
    by_seed = defaultdict(list)
    for a in attempts:
        if a.get("mode") == "run":
            by_seed[(a["hardness"], a["level"], a["skill"], a["seed"])].append(a)
    for (g, level, skill, seed), xs in by_seed.items():
        curve[(g, level)][skill].append(sum(x["outcome"] == "won" for x in xs) / len(xs))

    rows = {}
    for a in attempts:
        key = (a["hardness"], a["content"], a["variant"])
        r = rows.setdefault(key, {"group": a["hardness"], "content": a["content"], "variant": a["variant"],
                                  "variantName": a.get("variantName", ""), "levels": set(), "by": defaultdict(list)})
        r["levels"].add(a["level"])
        r["by"][a["skill"]].append(a)
    for r in rows.values():
        template = next((t for n, t in groups.get(r["group"], []) if n == r["content"]), "")
        r["template"] = template
        r["recipe"] = recipe_for(content_dir, template) if template else ""
        r["win"] = {s: (sum(x["outcome"] == "won" for x in r["by"][s]) / len(r["by"][s]) if r["by"][s] else None)
                    for s in skills}
        everyone = [x for s in skills for x in r["by"][s]]
        r["attempts"] = len(everyone)
        r["busy"] = mean([x.get("busy") for x in r["by"].get("expert", everyone)])
        r["closest"] = mean([x.get("closestPass") for x in r["by"].get("human", everyone)])
        r["pickups"] = mean([x.get("pickups") for x in everyone])
        r["perfect"] = mean([1.0 if x.get("perfect") else 0.0 for x in everyone])
        r["steering"] = mean([x.get("steering") for x in r["by"].get("human", everyone)])
        lost_to = defaultdict(int)
        for x in everyone:
            if x.get("lostTo"):
                lost_to[x["lostTo"]] += 1
        r["lostTo"] = max(lost_to, key=lost_to.get) if lost_to else ""
        flags = []
        if "expert" in skills and r["by"]["expert"] and r["win"]["expert"] == 0:
            flags.append("unwinnable")
        if "idle" in skills and r["by"]["idle"] and (r["win"]["idle"] or 0) > 0:
            flags.append("trivial")
        if r["busy"] is not None and r["busy"] < args.dull:
            flags.append("dull")
        r["flags"] = flags

    # Spikes along the levels of a run: the human-like bot's win rate over
    # all its attempts at a level (all seeds pooled, so one unlucky seed is
    # no spike), against the level before. The variant flagged is the one
    # a player meets first there.
    spikes = []
    if "human" in skills:
        pooled = defaultdict(lambda: [0, 0])
        first = {}
        for a in attempts:
            if a.get("mode") == "run" and a["skill"] == "human":
                k = (a["hardness"], a["level"])
                pooled[k][0] += a["outcome"] == "won"
                pooled[k][1] += 1
                if a["try"] == 0:
                    first[k] = (a["content"], a["variant"])
        for g in sorted({k[0] for k in pooled}):
            prev = None
            for level in range(1, args.levels + 1):
                won, tried = pooled.get((g, level), (0, 0))
                if not tried:
                    continue
                now = won / tried
                if prev is not None and prev - now > args.spike and (g, level) in first:
                    spikes.append((g, level, prev, now) + first[(g, level)])
                prev = now
        for g, level, prev, now, name, variant in spikes:
            r = rows.get((g, name, variant))
            if r and "spike" not in r["flags"]:
                r["flags"].append("spike")
    return curve, rows, spikes


def svg_curve(curve, group, skills, levels, width=760, height=240):
    pad_l, pad_b, pad_t, pad_r = 40, 28, 10, 10
    w, h = width - pad_l - pad_r, height - pad_t - pad_b
    x = lambda level: pad_l + (level - 1) / max(1, levels - 1) * w
    y = lambda v: pad_t + (1 - v) * h
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" class="curve" data-group="%d" width="%d" height="%d" '
             'viewBox="0 0 %d %d">' % (group, width, height, width, height),
             '<rect x="%d" y="%d" width="%d" height="%d" fill="#fafafa" stroke="#ccc"/>' % (pad_l, pad_t, w, h)]
    for v in (0, 0.5, 1):
        parts.append('<line x1="%d" x2="%d" y1="%.1f" y2="%.1f" stroke="#ddd"/>' % (pad_l, pad_l + w, y(v), y(v)))
        parts.append('<text x="4" y="%.1f" font-size="11">%d%%</text>' % (y(v) + 4, v * 100))
    for level in range(1, levels + 1, max(1, levels // 12)):
        parts.append('<text x="%.1f" y="%d" font-size="11" text-anchor="middle">%d</text>' % (x(level), height - 8, level))
    for skill in skills:
        pts, band_hi, band_lo = [], [], []
        for level in range(1, levels + 1):
            shares = curve.get((group, level), {}).get(skill)
            if not shares:
                continue
            m, s = mean(shares), spread(shares)
            pts.append((x(level), y(m)))
            band_hi.append((x(level), y(min(1, m + s))))
            band_lo.append((x(level), y(max(0, m - s))))
        if not pts:
            continue
        colour = SKILL_COLOURS.get(skill, "#000")
        band = band_hi + band_lo[::-1]
        parts.append('<polygon points="%s" fill="%s" fill-opacity="0.15" stroke="none"/>' %
                     (" ".join("%.1f,%.1f" % p for p in band), colour))
        parts.append('<polyline class="skill-%s" points="%s" fill="none" stroke="%s" stroke-width="2"/>' %
                     (skill, " ".join("%.1f,%.1f" % p for p in pts), colour))
    parts.append("</svg>")
    return "\n".join(parts)


def percent(v):
    return "–" if v is None else "%.0f%%" % (v * 100)


def number(v, digits=2):
    return "–" if v is None else ("%." + str(digits) + "f") % v


def write_html(path, curve, rows, spikes, args, count):
    esc = html.escape
    out = ['<!doctype html><html><head><meta charset="utf-8"><title>Balance report</title><style>',
           'body{font:14px sans-serif;margin:24px;color:#222} table{border-collapse:collapse;margin:8px 0 24px}'
           'td,th{border:1px solid #ccc;padding:3px 7px;text-align:right} th{background:#eee}'
           'td.l{text-align:left} tr.flagged td{background:#fff3f0} .flag{color:#b00;font-weight:bold}'
           '.key span{display:inline-block;width:14px;height:4px;margin:0 4px 3px 12px}',
           '</style></head><body><h1>Balance report</h1>',
           '<p>%d attempts: %s; seeds %s; levels 1 to %d; up to %d tries a level.</p>' %
           (count, ", ".join(args.skills), ", ".join(map(str, args.seed_list)), args.levels, MAX_TRIES)]
    flagged = sorted((r for r in rows.values() if r["flags"]), key=lambda r: (r["group"], r["content"], r["variant"]))
    out.append('<h2>Flags</h2>')
    if not flagged:
        out.append('<p id="no-flags">No content or variant is flagged.</p>')
    else:
        out.append('<ul id="flags">')
        for r in flagged:
            out.append('<li data-group="%d" data-content="%s" data-variant="%d"><span class="flag">%s</span>: group %d, '
                       '%s (%s), variant %d %s: change <code>%s</code></li>' %
                       (r["group"], esc(r["content"]), r["variant"], esc(", ".join(r["flags"])), r["group"],
                        esc(r["content"]), esc(r["template"]), r["variant"] + 1, esc(r["variantName"]), esc(r["recipe"])))
        out.append('</ul>')
    for g in sorted({k[0] for k in curve}):
        out.append('<h2>Group %d: win rate over the levels of a run</h2>' % g)
        out.append('<p class="key">' + "".join('<span style="background:%s"></span>%s' %
                                               (SKILL_COLOURS.get(s, "#000"), esc(s)) for s in args.skills) +
                   ' (lines: mean over seeds; bands: one standard deviation)</p>')
        out.append(svg_curve(curve, g, args.skills, args.levels))
        out.append('<table><tr><th>content</th><th>variant</th><th>levels</th><th>attempts</th>' +
                   "".join("<th>won: %s</th>" % esc(s) for s in args.skills) +
                   '<th>busy road</th><th>closest pass</th><th>pickups</th><th>perfect</th><th>steering</th>'
                   '<th>broken by</th><th>flags</th><th>recipe</th></tr>')
        for r in sorted((r for r in rows.values() if r["group"] == g), key=lambda r: (min(r["levels"]), r["variant"])):
            levels = sorted(r["levels"])
            shown = ", ".join(map(str, levels[:6])) + (" …" if len(levels) > 6 else "")
            out.append('<tr class="%s"><td class="l">%s</td><td class="l">%d %s</td><td class="l">%s</td><td>%d</td>%s'
                       '<td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td class="l">%s</td>'
                       '<td class="l flag">%s</td><td class="l"><code>%s</code></td></tr>' %
                       ("flagged" if r["flags"] else "", esc(r["content"]), r["variant"] + 1, esc(r["variantName"]),
                        shown, r["attempts"], "".join("<td>%s</td>" % percent(r["win"][s]) for s in args.skills),
                        percent(r["busy"]), number(r["closest"]), number(r["pickups"], 1), percent(r["perfect"]),
                        number(r["steering"], 1), esc(r["lostTo"]), esc(", ".join(r["flags"])), esc(r["recipe"])))
        out.append('</table>')
    if spikes:
        out.append('<h2>Spikes</h2><ul>')
        for g, level, prev, now, name, variant in spikes:
            out.append('<li>group %d, level %d (%s, variant %d first): the human-like bot wins %s of its attempts, '
                       'down from %s</li>' % (g, level, esc(name), variant + 1, percent(now), percent(prev)))
        out.append('</ul>')
    out.append('</body></html>')
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(out))
    os.replace(tmp, path)


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--game", help="the game binary (default: build/release/rollsmash)")
    p.add_argument("--content", default=os.path.join(ROOT, "content"))
    p.add_argument("--out", default=os.path.join(ROOT, "build", "balance"))
    p.add_argument("--seeds", type=int, default=10)
    p.add_argument("--first-seed", type=int, default=1)
    p.add_argument("--levels", type=int, help="levels of a run (default: 60, or the file's with --from-attempts)")
    p.add_argument("--skills", default="expert,human,novice,idle")
    p.add_argument("--groups", default="", help="difficulty groups to play (default: all)")
    p.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    p.add_argument("--spike", type=float, default=0.3, help="win-rate drop that flags a spike")
    p.add_argument("--dull", type=float, default=0.5, help="busy-road share below which a road is dull")
    p.add_argument("--from-attempts", metavar="FILE", help="make the report from this attempts file; play nothing")
    args = p.parse_args()
    if args.from_attempts:
        report_from(args)
        return
    if args.levels is None: args.levels = 60
    if not 1 <= args.seeds <= 1000: fail("--seeds must be from 1 to 1000")
    if not 1 <= args.levels <= 1000: fail("--levels must be from 1 to 1000")
    if not 1 <= args.jobs <= 256: fail("--jobs must be from 1 to 256")
    args.skills = [s for s in args.skills.split(",") if s]
    for s in args.skills:
        if s not in SKILL_COLOURS: fail("unknown skill '%s' (expert, human, novice, idle)" % s)
    game = os.path.abspath(args.game) if args.game else find_game()
    if not (os.path.isfile(game) and os.access(game, os.X_OK)): fail("no game at %s" % game)
    content_dir = os.path.abspath(args.content)
    groups = level_contents(content_dir)
    wanted = sorted(groups) if not args.groups else [int(g) for g in args.groups.split(",")]
    for g in wanted:
        if g not in groups: fail("no difficulty group %d in %s (it has %d)" % (g, content_dir, len(groups)))
    args.seed_list = list(range(args.first_seed, args.first_seed + args.seeds))
    os.makedirs(args.out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="balance_", dir=args.out)
    chains = [(g, s, seed) for g in wanted for s in args.skills for seed in args.seed_list]
    # Every variant of every level once more for the expert and the idle bot,
    # whatever the runs met: unwinnable and trivial are about each variant.
    variants = variant_count(content_dir, groups)
    sweep = [(g, s, seed, level, v) for g in wanted for s in ("expert", "idle") if s in args.skills
             for seed in args.seed_list[:2] for level in range(1, args.levels + 1) for v in range(1, variants + 1)]
    try:
        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda c: run_chain(game, content_dir, c[0], c[1], c[2], args.levels, work), chains))
            results += list(pool.map(lambda c: run_once(game, content_dir, *c, work), sweep))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    attempts = [a for chain in results for a in chain]
    attempts.sort(key=lambda a: (a["mode"], a["hardness"], a["skill"], a["seed"], a["level"], a["try"]))
    lines = os.path.join(args.out, "attempts.jsonl")
    with open(lines + ".tmp", "w") as f:
        for a in attempts:
            f.write(json.dumps(a, sort_keys=True) + "\n")
    os.replace(lines + ".tmp", lines)
    write_report(attempts, groups, content_dir, args, lines)


def report_from(args):
    """The report of an earlier run's attempts file, with nothing played."""
    attempts = read_attempts(args.from_attempts)
    if args.levels is None:
        args.levels = max(a["level"] for a in attempts)
    if not 1 <= args.levels <= 1000: fail("--levels must be from 1 to 1000")
    args.skills = [s for s in args.skills.split(",") if s]
    for s in args.skills:
        if s not in SKILL_COLOURS: fail("unknown skill '%s' (expert, human, novice, idle)" % s)
    attempts = [a for a in attempts if a["level"] <= args.levels and a["skill"] in args.skills]
    args.seed_list = sorted({a["seed"] for a in attempts})
    content_dir = os.path.abspath(args.content)
    groups = level_contents(content_dir)
    os.makedirs(args.out, exist_ok=True)
    write_report(attempts, groups, content_dir, args, args.from_attempts)


def write_report(attempts, groups, content_dir, args, lines):
    curve, rows, spikes = analyse(attempts, groups, content_dir, args)
    report = os.path.join(args.out, "report.html")
    write_html(report, curve, rows, spikes, args, len(attempts))
    flagged = [r for r in rows.values() if r["flags"]]
    print("%d attempts in %s; report %s; %d of %d contents and variants flagged" %
          (len(attempts), lines, report, len(flagged), len(rows)))
    for r in sorted(flagged, key=lambda r: (r["group"], r["content"], r["variant"])):
        print("  group %d %s variant %d: %s (%s)" % (r["group"], r["content"], r["variant"] + 1, ", ".join(r["flags"]),
                                                     r["recipe"]))


if __name__ == "__main__":
    main()
