#!/usr/bin/env python3
"""Writes a generated XMLTV guide for luro-bench-xmltv.

    bench/make_guide.py [--channels 2000] [--days 7] [--start EPOCH] OUT.xml[.gz]

The default is 2,000 channels over 7 days from 2023-11-14 00:00 UTC: about 345,000 programmes,
about 108 MB of XML; a name ending in .gz is written gzip-compressed (level 6). The same
arguments always give the same file.
"""
import argparse
import datetime
import gzip
import random

GROUPS = [
    ("Sky Sports Premier League", ["Sports", "Football"]),
    ("BBC One", ["Entertainment"]),
    ("ESPN", ["Sports"]),
    ("Classic Movies", ["Movie", "Drama"]),
    ("Racing TV", ["Sports", "Horse Racing"]),
    ("Channel", ["Entertainment"]),
    ("Eurosport", ["Sports"]),
    ("World News", ["News"]),
    ("Kids Zone", ["Children", "Animation"]),
    ("Discovery", ["Documentary"]),
]
TEAMS = ["Arsenal", "Chelsea", "Leeds", "Hull", "Lions", "Tigers", "Jets", "Bills", "Celtic", "Rangers",
         "Porto", "Ajax", "Napoli", "Inter", "Sevilla", "Lyon"]
WORDS = ["Secret", "Garden", "Night", "Island", "Kitchen", "Murder", "House", "River", "Empire", "Wild",
         "Planet", "Street", "Doctor", "Hunters", "Road", "Summer", "Winter", "Family", "Coast", "Lost"]
FILLER = ["Off Air", "Teleshopping", "To Be Announced"]
SENTENCES = [
    "A look behind the scenes at how it all comes together.",
    "The team faces its hardest test yet &amp; nobody is ready.",
    "Live coverage from the ground with analysis and reaction.",
    "Brand new series: the story continues after last week's cliffhanger.",
    "An old friend returns with news that changes everything.",
    "Caf\u00e9 owners compete for the title \u2013 only one can win.",
    "Highlights of the weekend's action, with every goal and talking point.",
    "A documentary about the wildlife of the far north.",
]
DURATIONS = [30, 30, 30, 45, 60, 60, 60, 60, 90, 120]


def channel_name(c):
    return f"{GROUPS[c % len(GROUPS)][0]} {c}"


# The display name with dots for blanks, as luro-bench-xmltv reads it back.
def channel_id(c):
    return channel_name(c).lower().replace(" ", ".") + ".uk"


def stamp(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y%m%d%H%M%S") + " +0000"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;")


def title_for(rng, group):
    name = GROUPS[group][0]
    if rng.random() < 0.01:
        return rng.choice(FILLER)
    if "Sport" in name or name in ("ESPN", "Eurosport"):
        a, b = rng.sample(TEAMS, 2)
        return rng.choice([f"{a} v {b}", f"Live: {a} v {b}", f"{a} vs {b} Highlights", "Premier League Review",
                           "NFL Sunday Night Football", "Formula 1: Grand Prix Qualifying", "Six Nations Rugby"])
    if name == "Racing TV":
        return rng.choice(["Cheltenham Festival", "Live Racing from Ascot", "Greyhound Derby", "Racing Replay"])
    if name == "World News":
        return rng.choice(["Evening News", "Weather", "Newsday", "World Business Report"])
    return " ".join(rng.sample(WORDS, rng.choice([1, 2, 2, 3])))


def programme(rng, channel_id, group, start, stop):
    title = title_for(rng, group)
    parts = [f'<programme start="{stamp(start)}" stop="{stamp(stop)}" channel="{channel_id}">\n',
             f'    <title lang="en">{esc(title)}</title>\n']
    if rng.random() < 0.4:
        parts.append(f'    <sub-title lang="en">Episode {rng.randint(1, 24)}</sub-title>\n')
    if rng.random() < 0.8:
        desc = " ".join(rng.choice(SENTENCES) for _ in range(rng.choice([1, 1, 1, 1, 1, 2])))
        parts.append(f'    <desc lang="en">{desc}</desc>\n')
    for cat in GROUPS[group][1][: rng.choice([1, 2])]:
        parts.append(f'    <category lang="en">{cat}</category>\n')
    if rng.random() < 0.4:
        parts.append(f'    <episode-num system="xmltv_ns">{rng.randint(0, 9)}.{rng.randint(0, 20)}.</episode-num>\n')
    parts.append('  </programme>\n')
    return "  " + "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--channels", type=int, default=2000)
    parser.add_argument("--days", type=int, default=7)
    parser.add_argument("--start", type=int, default=1699920000)
    parser.add_argument("out")
    args = parser.parse_args()
    rng = random.Random(20231114)
    opener = (lambda p: gzip.open(p, "wt", encoding="utf-8", compresslevel=6)) if args.out.endswith(".gz") \
        else (lambda p: open(p, "w", encoding="utf-8"))
    end = args.start + args.days * 86400
    count = 0
    with opener(args.out) as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n'
                  '<tv generator-info-name="luro-bench">\n')
        for c in range(args.channels):
            out.write(f'  <channel id="{channel_id(c)}"><display-name lang="en">{channel_name(c)}</display-name></channel>\n')
        for c in range(args.channels):
            group = c % len(GROUPS)
            t = args.start
            chunk = []
            while t < end:
                stop = t + rng.choice(DURATIONS) * 60
                chunk.append(programme(rng, channel_id(c), group, t, stop))
                t = stop
                count += 1
            out.write("".join(chunk))
        out.write("</tv>\n")
    print(f"{count} programmes, {args.channels} channels")


if __name__ == "__main__":
    main()
