#!/usr/bin/python3
"""Turns the campaigns of a population (DIR/players.csv and DIR/players/*/report.json, as
tools/balance.sh leaves them) into a balance report: DIR/index.html with embedded charts, the
same numbers as CSV, and DIR/summary.txt with the economy's goals and whether each holds, which
is also printed.

  /usr/bin/python3 tools/balance_report.py DIR
"""
import base64
import csv
import html
import io
import json
import os
import statistics
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SINKS = ["energy", "shop", "meta", "stations"]
# What a run of adverts looks like in the report, by the type the analytics give it.
AD_FORMATS = ["Interstitial", "RewardedVideo", "AppOpen", "Banner"]
PROFILE_ORDER = ["accept-careful", "decline-careful", "accept-careless", "decline-careless"]
COLOURS = {"accept-careful": "#1f77b4", "decline-careful": "#2ca02c",
           "accept-careless": "#ff7f0e", "decline-careless": "#d62728"}
LINESTYLES = ["-", "--", ":", "-."]
# The goals the shipped content is tuned for.
SECOND_ROCKET_BY = 5
SECOND_ROCKET_OWNED_BY = 6
NOTHING_TO_BUY_STRETCH = 3
CAREFUL_BATTERIES = 3
CARELESS_BATTERIES = 1
RUN_SECONDS = (20.0, 45.0)
UPGRADE_STEPS = 3  # speed and efficiency levels a rocket can buy
META_STEPS = 3  # speed and capacity steps of the idle character, each twice the price before


def percentile(values, p):
    """Linear-interpolated percentile of a non-empty list, p in [0, 100]."""
    v = sorted(values)
    if len(v) == 1:
        return float(v[0])
    k = (len(v) - 1) * p / 100.0
    lo = int(k)
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (k - lo)


def load(out):
    players = []
    with open(os.path.join(out, "players.csv"), newline="") as f:
        for row in csv.DictReader(f):
            path = os.path.join(out, "players", row["player"], "report.json")
            try:
                with open(path) as r:
                    row["report"] = json.load(r)
            except (OSError, ValueError) as e:
                row["report"] = None
                row["error"] = f"no readable report ({e})"
            players.append(row)
    return players


def ad_counts(level):
    counts = {f: 0 for f in AD_FORMATS}
    for kind, n in level.get("adsByFormat", {}).items():
        counts[kind if kind in counts else "Interstitial" if kind == "Inter" else kind] = \
            counts.get(kind, 0) + n
    counts["Banner"] = level.get("bannerImpressions", 0)
    return counts


def level_rows(players):
    """One flat row per player and level, the numbers every chart and goal is made from."""
    rows = []
    for p in players:
        rep = p["report"]
        if not rep:
            continue
        for lv in rep["levels"]:
            ads = ad_counts(lv)
            rows.append({
                "player": p["player"], "variant": p["variant"], "profile": p["profile"],
                "seed": int(p["seed"]), "level": lv["level"], "batteries": lv["batteries"],
                "heightKm": lv["heightKm"], "plainCoins": lv["plainCoins"],
                "coinsPaid": lv["coinsPaid"], "idleCash": lv["idleCash"],
                "earned": lv["coinsPaid"] + lv["idleCash"], "coinsSpent": lv["coinsSpent"],
                **{"spent_" + s: lv["spent"][s] for s in SINKS + ["other"]},
                "coinsBalance": lv["coinsBalance"], "adsShown": lv["adsShown"],
                **{"ads_" + f: ads.get(f, 0) for f in AD_FORMATS},
                "adRevenue": lv["adRevenue"], "runSeconds": lv["runSeconds"],
                "levelSeconds": lv["levelSeconds"], "selectedRocket": lv["selectedRocket"],
                "purchases": ";".join(lv["purchases"]),
            })
    return rows


def groups(rows):
    """(variant, profile) -> {level -> [rows]} in a stable order."""
    out = {}
    for r in rows:
        out.setdefault((r["variant"], r["profile"]), {}).setdefault(r["level"], []).append(r)
    order = sorted(out, key=lambda k: (k[0] != "shipped", k[0],
                                       PROFILE_ORDER.index(k[1]) if k[1] in PROFILE_ORDER else 9))
    return [(k, out[k]) for k in order]


# ------------------------------------------------------------------------------------ items

def items_for(report):
    """What the game sells for coins, as the first level's row saw the prices: every rocket's
    unlock and upgrade steps, and the idle character's two upgrades (three steps, doubling)."""
    items = []
    first = report["levels"][0]
    for i, r in enumerate(first["rockets"]):
        if not r["unlocked"]:
            items.append((f"rocket {i + 1} unlock", r["price"], ("unlocked", i, 1)))
    for i, r in enumerate(first["rockets"]):
        for k in range(1, UPGRADE_STEPS + 1):
            items.append((f"rocket {i + 1} speed {k}", r["speedPrice"] * k, ("speed", i, k)))
            items.append((f"rocket {i + 1} efficiency {k}", r["efficiencyPrice"] * k,
                          ("efficiency", i, k)))
    # The row holds each upgrade's next price at its close; the steps bought in it come off.
    for name, field, event in (("speed", "metaSpeedPrice", "Update_MetaSpeed: "),
                               ("capacity", "metaCapacityPrice", "Update_MetaCapacity: ")):
        bought = sum(1 for p in first["purchases"] if p.startswith(event))
        price = first.get(field, 0) >> bought  # 0 once at the cap: nothing to list
        for k in range(1, META_STEPS + 1) if price > 0 else ():
            items.append((f"character {name} {k}", price, (event, None, k)))
            price *= 2
    return items


def affordable_level(report, price):
    """The first level whose closing balance pays `price` (the start balance counts as level 0),
    or None."""
    if report["startCoins"] >= price:
        return 0
    for lv in report["levels"]:
        if lv["coinsBalance"] >= price:
            return lv["level"]
    return None


def item_bought_level(report, what):
    """The level in which an item of items_for was bought, or None: a rocket's unlock or its
    k-th upgrade step from the rockets' state, the idle character's k-th step from the purchases."""
    field, rocket, k = what
    if rocket is None:
        steps = 0
        for lv in report["levels"]:
            steps += sum(1 for p in lv["purchases"] if p.startswith(field))
            if steps >= k:
                return lv["level"]
        return None
    for lv in report["levels"]:
        rs = lv["rockets"]
        if rocket < len(rs) and int(rs[rocket][field]) >= k:
            return lv["level"]
    return None


def bought_level(report, rocket):
    """The level in which rocket index `rocket` was unlocked with coins or an advert, or None."""
    for lv in report["levels"]:
        rs = lv["rockets"]
        if rocket < len(rs) and rs[rocket]["unlocked"]:
            return lv["level"]
    return None


def something_to_buy(lv):
    """A level offers something to buy when a lasting purchase (a rocket, a rocket upgrade, an
    idle station, a step of the idle character's speed or capacity, the battery upgrade) was made
    in it, or when at its close the balance pays for a locked rocket no worse than the one flown,
    an upgrade step of the rocket flown, or the idle character's next step (its price reads 0
    once the step is at its cap). Energy is used up on the track and does not count."""
    if any(not p.startswith("Energy_Add") for p in lv["purchases"]):
        return True
    balance = lv["coinsBalance"]
    if any(0 < lv.get(k, 0) <= balance for k in ("metaSpeedPrice", "metaCapacityPrice")):
        return True
    rockets = lv["rockets"]
    sel = lv["selectedRocket"]
    # A locked rocket behind the one flown is no step up, so it is not worth buying.
    if any(not r["unlocked"] and r["price"] <= balance for r in rockets[max(sel, 0):]):
        return True
    if 0 <= sel < len(rockets) and rockets[sel]["unlocked"]:
        r = rockets[sel]
        if r["speed"] < UPGRADE_STEPS and r["speedPrice"] * (r["speed"] + 1) <= balance:
            return True
        if r["efficiency"] < UPGRADE_STEPS and \
                r["efficiencyPrice"] * (r["efficiency"] + 1) <= balance:
            return True
    return False


def longest_idle_stretch(report):
    """The longest run of consecutive levels with nothing to buy, and the level it starts at."""
    best, start, run, run_start = 0, None, 0, None
    for lv in report["levels"]:
        if something_to_buy(lv):
            run = 0
            continue
        run += 1
        if run == 1:
            run_start = lv["level"]
        if run > best:
            best, start = run, run_start
    return best, start


# ------------------------------------------------------------------------------------ goals

def counted(failing, of, noun="players"):
    """"14 of 16 players" for the ones a goal holds for, and who it fails for."""
    return f"{of - len(failing)} of {of} {noun}"


def goals(players):
    """Each goal: (text, holds, detail, failing), failing being (player, why) for every player
    it fails for. A goal holds when it holds for every player it is about (players of the
    variant named "shipped", or of the first variant when none is)."""
    variants = []
    for p in players:
        if p["variant"] not in variants:
            variants.append(p["variant"])
    base = "shipped" if "shipped" in variants else variants[0]
    mine = [p for p in players if p["variant"] == base]
    ok = [p for p in mine if p["report"] and p["report"]["levels"]]
    results = []

    broken = [(p, p["report"].get("failure", "?") if p["report"] else p.get("error", "?"))
              for p in mine if not p["report"] or not p["report"].get("finished")]
    results.append(("every campaign plays all its levels", not broken,
                    counted(broken, len(mine)) + "".join(
                        f'; {p["player"]} ({p["profile"]}): {why}' for p, why in broken[:3]) +
                    (f" and {len(broken) - 3} more" if len(broken) > 3 else ""), broken))

    # The player meant is one who steers well; how careless decliners fare is told beside it.
    notes = []
    for skill in ("careful", "careless"):
        decliners = [p for p in ok if p["profile"] == "decline-" + skill]
        late, when, unowned = [], [], []
        for p in decliners:
            rockets = p["report"]["levels"][0]["rockets"]
            at = affordable_level(p["report"], rockets[1]["price"]) if len(rockets) > 1 else None
            when.append(at)
            if at is None or at > SECOND_ROCKET_BY:
                late.append((p, "affordable " + ("never" if at is None else f"at level {at}")))
            got = bought_level(p["report"], 1) if len(rockets) > 1 else None
            if got is None or got > SECOND_ROCKET_OWNED_BY:
                unowned.append((p, "bought " + ("never" if got is None else f"at level {got}")))
        detail = counted(late, len(decliners)) + (
            "" if not late else "; late: " + ", ".join(
                f'{p["player"]} ({why})' for p, why in late[:5]))
        owned = counted(unowned, len(decliners)) + (
            "" if not unowned else "; late: " + ", ".join(
                f'{p["player"]} ({why})' for p, why in unowned[:5]))
        if skill == "careful":
            results.append((
                "a careful player who declines adverts can afford the second rocket by level "
                f"{SECOND_ROCKET_BY}", bool(decliners) and not late, detail, late))
            results.append((
                "a careful player who declines adverts owns the second rocket by level "
                f"{SECOND_ROCKET_OWNED_BY}", bool(decliners) and not unowned, owned, unowned))
        elif decliners:
            reached = [a for a in when if a is not None]
            notes.append(
                f"careless players who decline adverts afford the second rocket by level "
                f"{SECOND_ROCKET_BY}: {detail}" +
                (f"; all by level {max(reached)}" if len(reached) == len(when) else "") +
                f"; own it by level {SECOND_ROCKET_OWNED_BY}: {owned}")

    in_reach = []
    checked = 0
    for p in ok:
        rep = p["report"]
        rockets = rep["levels"][0]["rockets"]
        for i, r in enumerate(rockets):
            if r["unlocked"]:
                continue
            checked += 1
            # The closing balances of the levels before the one it was bought in (all of them
            # when it never was); one bought in the first level was never out of reach.
            bought = bought_level(rep, i)
            before = [lv["coinsBalance"] for lv in rep["levels"]
                      if bought is None or lv["level"] < bought]
            if not before or min(before) >= r["price"]:
                in_reach.append((p, f"rocket {i + 1} never out of reach"))
    results.append((
        "every rocket is out of reach at least once before it is bought", checked > 0 and not in_reach,
        counted(in_reach, checked, "player-rockets") +
        ("" if not in_reach else "; never out of reach: " + ", ".join(
            f'{p["player"]} {why.split(" never")[0]}' for p, why in in_reach[:5])), in_reach))

    careful = [p for p in ok if p["profile"].endswith("-careful")]
    stretches = [(p, *longest_idle_stretch(p["report"])) for p in careful]
    long_ones = [(p, f"{n} levels from level {at} with nothing to buy")
                 for p, n, at in stretches if n >= NOTHING_TO_BUY_STRETCH]
    worst = max((s[1] for s in stretches), default=0)
    results.append((
        f"no stretch of {NOTHING_TO_BUY_STRETCH} levels or more leaves a careful player with "
        "nothing to buy", bool(careful) and not long_ones,
        counted(long_ones, len(careful)) + f"; longest stretch {worst} levels" +
        "".join(f'; {p["player"]} ({p["profile"]}) {why}' for p, why in long_ones[:5]) +
        (f" and {len(long_ones) - 5} more" if len(long_ones) > 5 else ""), long_ones))

    for skill, need in (("careful", CAREFUL_BATTERIES), ("careless", CARELESS_BATTERIES)):
        group = [p for p in ok if p["profile"].endswith("-" + skill)]
        low, short = {}, []
        for p in group:
            levels = [lv for lv in p["report"]["levels"] if lv["batteries"] < need]
            for lv in levels:
                low.setdefault(lv["level"], []).append(lv["batteries"])
            if levels:
                short.append((p, "short on levels " + " ".join(str(lv["level"]) for lv in levels)))
        worst_lv = min((lv["batteries"] for p in group for lv in p["report"]["levels"]),
                       default=None)
        results.append((
            f"{skill} players finish every level with at least {need} batteries",
            bool(group) and not low,
            counted(short, len(group)) + f"; fewest {worst_lv}" +
            ("" if not low else "; short on levels " + ", ".join(
                f"{lvl} ({len(v)} players, fewest {min(v)})" for lvl, v in sorted(low.items()))),
            short))

    runs = [lv["runSeconds"] for p in ok for lv in p["report"]["levels"]]
    out_of = [(p, lv) for p in ok for lv in p["report"]["levels"]
              if not RUN_SECONDS[0] <= lv["runSeconds"] <= RUN_SECONDS[1]]
    slow = {}
    for p, lv in out_of:
        slow.setdefault(p["player"], (p, []))[1].append(str(lv["level"]))
    slow_players = [(p, "runs outside on levels " + " ".join(lvls)) for p, lvls in slow.values()]
    results.append((
        f"runs last {RUN_SECONDS[0]:.0f}-{RUN_SECONDS[1]:.0f} s", bool(runs) and not out_of,
        counted(slow_players, len(ok)) + "; " +
        (f"{min(runs):.1f}-{max(runs):.1f} s" if runs else "no runs") +
        ("" if not out_of else "; outside on levels " + ", ".join(
            sorted({str(lv["level"]) for _, lv in out_of}, key=int))), slow_players))
    return base, results, notes


# ------------------------------------------------------------------------------------ charts

def png(fig):
    buf = io.BytesIO()
    fig.savefig(buf, format="png", dpi=90, bbox_inches="tight")
    plt.close(fig)
    return base64.b64encode(buf.getvalue()).decode("ascii")


def styled(key, variants):
    variant, profile = key
    return dict(color=COLOURS.get(profile, "#555555"),
                linestyle=LINESTYLES[variants.index(variant) % len(LINESTYLES)],
                label=profile if len(variants) == 1 else f"{profile} [{variant}]")


def band_chart(grouped, variants, field, title, ylabel, scale=1.0, marks=None):
    fig, ax = plt.subplots(figsize=(9, 4.2))
    for key, by_level in grouped:
        levels = sorted(by_level)
        vals = [[r[field] * scale for r in by_level[lv]] for lv in levels]
        st = styled(key, variants)
        ax.plot(levels, [statistics.median(v) for v in vals], marker="o", markersize=3, **st)
        ax.fill_between(levels, [percentile(v, 10) for v in vals],
                        [percentile(v, 90) for v in vals], color=st["color"], alpha=0.12)
    if marks:
        for i, lv in enumerate(marks):
            ax.axvspan(lv - 0.5, lv + 0.5, color="#d62728", alpha=0.10,
                       label="careless < 3 batteries" if i == 0 else None)
    ax.set_title(title + " (median, 10-90 % band)")
    ax.set_xlabel("level")
    ax.set_ylabel(ylabel)
    ax.grid(alpha=0.3)
    ax.legend(fontsize=8, ncol=2)
    return png(fig)


def sinks_chart(rows, variants):
    fig, axes = plt.subplots(1, 2, figsize=(11, 4.2))
    for ax, ads in zip(axes, ("accept", "decline")):
        mine = [r for r in rows if r["profile"].startswith(ads) and r["variant"] == variants[0]]
        levels = sorted({r["level"] for r in mine})
        bottom = [0.0] * len(levels)
        for sink, colour in zip(SINKS, ("#9467bd", "#8c564b", "#e377c2", "#17becf")):
            vals = [statistics.mean([r["spent_" + sink] for r in mine if r["level"] == lv])
                    for lv in levels]
            ax.bar(levels, vals, bottom=bottom, color=colour, label="spent: " + sink)
            bottom = [b + v for b, v in zip(bottom, vals)]
        earned = [statistics.mean([r["earned"] for r in mine if r["level"] == lv]) for lv in levels]
        ax.plot(levels, earned, color="black", marker="o", markersize=3, label="earned")
        ax.set_title(f"adverts {ads.rstrip('e')}ed [{variants[0]}]: coins per level (mean)")
        ax.set_xlabel("level")
        ax.grid(alpha=0.3)
    for ax in axes:
        ax.set_ylabel("coins")
    axes[0].legend(fontsize=8)
    return png(fig)


def affordability_chart(players, variants):
    """Median level at which each item becomes affordable, per profile of the first variant."""
    base = [p for p in players if p["variant"] == variants[0] and p["report"]
            and p["report"]["levels"]]
    if not base:
        return None, []
    items = items_for(base[0]["report"])
    table = []
    for name, price, what in items:
        row = {"item": name, "price": price}
        for prof in PROFILE_ORDER:
            ats = [affordable_level(p["report"], price) for p in base if p["profile"] == prof]
            reached = [a for a in ats if a is not None]
            row[prof] = statistics.median(reached) if len(reached) * 2 > len(ats) else None
            row[prof + " share"] = f"{len(reached)}/{len(ats)}"
            got = [item_bought_level(p["report"], what) for p in base if p["profile"] == prof]
            bought = [g for g in got if g is not None]
            row[prof + " bought"] = f"{len(bought)}/{len(got)}"
            row[prof + " bought at"] = statistics.median(bought) if len(bought) * 2 > len(got) \
                else None
        table.append(row)
    fig, ax = plt.subplots(figsize=(9, max(3.0, 0.22 * len(items) + 1)))
    ys = list(range(len(items)))
    top = max(len(p["report"]["levels"]) for p in base)
    for k, prof in enumerate(PROFILE_ORDER):
        xs = [r[prof] if r[prof] is not None else top + 1 for r in table]
        ax.scatter(xs, [y + (k - 1.5) * 0.15 for y in ys], s=14, color=COLOURS[prof], label=prof)
    ax.set_yticks(ys)
    ax.set_yticklabels([f'{r["item"]} ({r["price"]})' for r in table], fontsize=6)
    ax.set_ylim(len(items) - 0.5, -0.5)  # top to bottom, without the margins of a long list
    ax.axvline(top + 0.5, color="#999999", linewidth=0.8)
    ax.set_xlim(-0.5, top + 1.5)
    ax.set_xlabel(f"level whose closing balance pays it (median; {top + 1} = not for most)")
    ax.set_title(f"when each rocket and upgrade becomes affordable [{variants[0]}]")
    ax.grid(alpha=0.3, axis="x")
    ax.legend(fontsize=8, loc="lower right")
    return png(fig), table


def adverts_chart(rows, players, variants):
    fig, axes = plt.subplots(1, 2, figsize=(11, 4.2), gridspec_kw={"width_ratios": [3, 2]})
    mine = [r for r in rows if r["variant"] == variants[0]]
    levels = sorted({r["level"] for r in mine})
    bottom = [0.0] * len(levels)
    for fmt, colour in zip(AD_FORMATS, ("#1f77b4", "#ff7f0e", "#2ca02c", "#7f7f7f")):
        vals = [statistics.mean([r["ads_" + fmt] for r in mine if r["level"] == lv])
                for lv in levels]
        axes[0].bar(levels, vals, bottom=bottom, color=colour, label=fmt)
        bottom = [b + v for b, v in zip(bottom, vals)]
    axes[0].set_title(f"adverts per player and level, by format (mean) [{variants[0]}]")
    axes[0].set_xlabel("level")
    axes[0].legend(fontsize=8)
    axes[0].grid(alpha=0.3)
    labels, revenue = [], []
    for v in variants:
        for prof in PROFILE_ORDER:
            per = [sum(lv["adRevenue"] for lv in p["report"]["levels"]) for p in players
                   if p["variant"] == v and p["profile"] == prof and p["report"]]
            if per:
                labels.append(prof if len(variants) == 1 else f"{prof}\n[{v}]")
                revenue.append(statistics.mean(per))
    axes[1].barh(labels, revenue, color=[COLOURS.get(l.split("\n")[0], "#555") for l in labels])
    axes[1].invert_yaxis()
    axes[1].set_title("simulated ad revenue per player (mean, USD)")
    axes[1].tick_params(axis="y", labelsize=7)
    axes[1].grid(alpha=0.3, axis="x")
    return png(fig)


# ------------------------------------------------------------------------------------ output

def write_csv(path, rows, fields=None):
    fields = fields or (list(rows[0].keys()) if rows else [])
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields)
        w.writeheader()
        for r in rows:
            w.writerow(r)


def by_level_table(grouped):
    table = []
    for (variant, profile), by_level in grouped:
        for lv in sorted(by_level):
            rs = by_level[lv]
            bal = [r["coinsBalance"] for r in rs]
            row = {"variant": variant, "profile": profile, "level": lv, "players": len(rs),
                   "balance_p10": round(percentile(bal, 10)),
                   "balance_median": round(statistics.median(bal)),
                   "balance_p90": round(percentile(bal, 90)),
                   "earned_mean": round(statistics.mean(r["earned"] for r in rs), 1)}
            for s in SINKS:
                row["spent_" + s + "_mean"] = round(statistics.mean(r["spent_" + s] for r in rs), 1)
            row["batteries_min"] = min(r["batteries"] for r in rs)
            row["batteries_median"] = statistics.median(r["batteries"] for r in rs)
            row["height_median"] = statistics.median(r["heightKm"] for r in rs)
            for f in AD_FORMATS:
                row["ads_" + f + "_mean"] = round(statistics.mean(r["ads_" + f] for r in rs), 2)
            row["revenue_mean"] = round(statistics.mean(r["adRevenue"] for r in rs), 4)
            row["run_seconds_median"] = round(statistics.median(r["runSeconds"] for r in rs), 1)
            row["level_minutes_median"] = round(
                statistics.median(r["levelSeconds"] for r in rs) / 60, 2)
            table.append(row)
    return table


def profile_lines(players, base):
    """Per profile of the base variant: where the players stand at the end, and how long they
    went without anything to buy."""
    lines = []
    for prof in PROFILE_ORDER:
        group = [p for p in players if p["variant"] == base and p["profile"] == prof and
                 p["report"] and p["report"]["levels"]]
        if not group:
            continue
        last = [p["report"]["levels"][-1] for p in group]
        owned = [sum(1 for r in lv["rockets"] if r["unlocked"]) for lv in last]
        lasting = [max((lv["level"] for lv in p["report"]["levels"]
                        if any(not x.startswith("Energy_Add") for x in lv["purchases"])),
                       default=0) for p in group]
        stretch = [longest_idle_stretch(p["report"])[0] for p in group]
        lines.append(
            f"  [{prof}] {len(group)} players to level {last[0]['level']}: rockets owned "
            f"{min(owned)}-{max(owned)} of {len(last[0]['rockets'])}, last lasting purchase at "
            f"level {min(lasting)}-{max(lasting)}, closing balance "
            f"{statistics.median(lv['coinsBalance'] for lv in last):.0f} (median), longest "
            f"stretch with nothing to buy {max(stretch)} levels")
    return lines


def summary_text(out, players, base, results, notes, seconds):
    n = len(players)
    levels = max((len(p["report"]["levels"]) for p in players if p["report"]), default=0)
    lines = [f"Balance report: {n} players, up to {levels} levels, "
             f"{seconds / 3600:.1f} h of game time; goals for the {base!r} players:"]
    for text, holds, detail, failing in results:
        lines.append(f"  [{'holds' if holds else 'FAILS'}] {text}: {detail}")
    for note in notes:
        lines.append(f"  [note] {note}")
    lines += profile_lines(players, base)
    if any(failing for _, _, _, failing in results):
        lines.append(f"Every player a goal fails for: {os.path.join(out, 'failures.csv')}")
    lines.append(f"Report: {os.path.join(out, 'index.html')}")
    return "\n".join(lines) + "\n"


def page(out, players, variants, charts, summary, table):
    parts = ["<!doctype html><html><head><meta charset='utf-8'><title>Voltlift balance</title>",
             "<style>body{font-family:sans-serif;max-width:1100px;margin:1em auto;color:#222}"
             "img{max-width:100%}pre{background:#f4f4f4;padding:.8em;white-space:pre-wrap}"
             "table{border-collapse:collapse;font-size:12px}td,th{border:1px solid #ccc;"
             "padding:2px 6px;text-align:right}</style></head><body>",
             "<h1>Voltlift balance report</h1>",
             f"<pre id='summary'>{html.escape(summary)}</pre>",
             "<h2>Players</h2><table><tr><th>variant</th><th>options</th><th>profile</th>"
             "<th>players</th><th>finished</th></tr>"]
    seen = {}
    for p in players:
        k = (p["variant"], p["options"], p["profile"])
        done = bool(p["report"] and p["report"].get("finished"))
        a, b = seen.get(k, (0, 0))
        seen[k] = (a + 1, b + done)
    for (v, o, prof), (a, b) in seen.items():
        parts.append(f"<tr><td>{html.escape(v)}</td><td>{html.escape(o) or '(none)'}</td>"
                     f"<td>{prof}</td><td>{a}</td><td>{b}</td></tr>")
    parts.append("</table>")
    for title, img in charts:
        if img:
            parts.append(f"<h2>{html.escape(title)}</h2>"
                         f"<img alt='{html.escape(title)}' src='data:image/png;base64,{img}'>")
    parts.append("<h2>When items become affordable (median level per profile)</h2><table><tr>"
                 "<th>item</th><th>price</th>" + "".join(f"<th>{p}</th>" for p in PROFILE_ORDER)
                 + "</tr>")
    for r in table:
        parts.append(f"<tr><td style='text-align:left'>{r['item']}</td><td>{r['price']}</td>" +
                     "".join(f"<td>{'-' if r[p] is None else r[p]} ({r[p + ' share']})</td>"
                             for p in PROFILE_ORDER) + "</tr>")
    parts.append("</table><p>CSV: <a href='levels.csv'>levels.csv</a> (every player and level), "
                 "<a href='by_level.csv'>by_level.csv</a>, <a href='affordable.csv'>"
                 "affordable.csv</a>, <a href='goals.csv'>goals.csv</a>, <a href='players.csv'>"
                 "players.csv</a>.</p></body></html>")
    with open(os.path.join(out, "index.html"), "w") as f:
        f.write("\n".join(parts))


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    players = load(out)
    if not players:
        print(f"balance: no players in {out}/players.csv", file=sys.stderr)
        return 1
    variants = []
    for p in players:
        if p["variant"] not in variants:
            variants.append(p["variant"])
    rows = level_rows(players)
    if not rows:
        print("balance: no campaign played a level; see players/*/stderr.txt", file=sys.stderr)
        return 1
    grouped = groups(rows)
    careless_low = sorted({r["level"] for r in rows if r["profile"].endswith("careless")
                           and r["batteries"] < CAREFUL_BATTERIES})
    base, results, notes = goals(players)
    afford_png, afford_table = affordability_chart(players, variants)
    charts = [
        ("Coin balance by level", band_chart(grouped, variants, "coinsBalance",
                                             "coin balance at the close of each level", "coins")),
        ("Earned and spent per level, by sink", sinks_chart(rows, variants)),
        ("When each rocket and upgrade becomes affordable", afford_png),
        ("Batteries at the finish", band_chart(grouped, variants, "batteries",
                                               "batteries at the finish", "batteries",
                                               marks=careless_low)),
        ("Height by level", band_chart(grouped, variants, "heightKm", "flight height",
                                       "KM", marks=careless_low)),
        ("Adverts and revenue", adverts_chart(rows, players, variants)),
        ("Game minutes per level", band_chart(grouped, variants, "levelSeconds",
                                              "game minutes per level (run, screens and idle "
                                              "visit)", "minutes", scale=1 / 60)),
        ("Run length", band_chart(grouped, variants, "runSeconds",
                                  "seconds on the track, first drag to finish", "seconds")),
    ]
    table = by_level_table(grouped)
    write_csv(os.path.join(out, "levels.csv"), rows)
    write_csv(os.path.join(out, "by_level.csv"), table)
    write_csv(os.path.join(out, "affordable.csv"), afford_table)
    write_csv(os.path.join(out, "goals.csv"),
              [{"goal": t, "holds": h, "detail": d} for t, h, d, _ in results])
    # Every player a goal fails for, with why.
    write_csv(os.path.join(out, "failures.csv"),
              [{"goal": t, "player": p["player"], "profile": p["profile"], "seed": p["seed"],
                "why": why} for t, _, _, failing in results for p, why in failing],
              ["goal", "player", "profile", "seed", "why"])
    seconds = sum(p["report"]["gameSeconds"] for p in players if p["report"])
    summary = summary_text(out, players, base, results, notes, seconds)
    with open(os.path.join(out, "summary.txt"), "w") as f:
        f.write(summary)
    page(out, players, variants, charts, summary, afford_table)
    sys.stdout.write(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
