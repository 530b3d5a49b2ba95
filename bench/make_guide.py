#!/usr/bin/env python3
"""Writes a generated XMLTV guide for luro-bench-xmltv.

    bench/make_guide.py [--channels 2000] [--days 7] [--start EPOCH] [--variety low|high] OUT.xml[.gz]

The default is 2,000 channels over 7 days from 2023-11-14 00:00 UTC: about 345,000 programmes,
about 108 MB of XML; a name ending in .gz is written gzip-compressed (level 6). The same
arguments always give the same file.

--variety high gives titles as varied as a large real guide's: most of them distinct, built from
sport, film and show words (fixtures of many teams and competitions, films with years, episode
titles), with sport and film words mixed into the titles of the other channels too. Everything
but the titles is as with the default (low), which has a few thousand distinct titles.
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

# Word pools of --variety high.
CLUBS = ["Arsenal", "Chelsea", "Liverpool", "Everton", "Fulham", "Brentford", "Burnley", "Luton", "Wolves",
         "Brighton", "Newcastle", "Sunderland", "Leeds", "Hull", "Stoke", "Derby", "Norwich", "Ipswich", "Millwall",
         "Watford", "Celtic", "Rangers", "Hearts", "Hibernian", "Aberdeen", "Porto", "Benfica", "Sporting", "Ajax",
         "PSV", "Feyenoord", "Napoli", "Inter", "Milan", "Juventus", "Roma", "Lazio", "Sevilla", "Valencia",
         "Betis", "Girona", "Lyon", "Monaco", "Lille", "Nantes", "Bayern", "Dortmund", "Leipzig", "Freiburg",
         "Galatasaray", "Besiktas", "Boca", "River Plate", "Flamengo", "Santos", "Lions", "Tigers", "Jets", "Bills",
         "Giants", "Eagles", "Bears", "Packers", "Chiefs", "Raiders", "Lakers", "Celtics", "Knicks", "Bulls",
         "Rangers NY", "Bruins", "Yankees", "Red Sox", "Dodgers", "Cubs", "Saracens", "Leicester Tigers",
         "Harlequins", "Munster", "Leinster", "Wigan Warriors", "St Helens", "Surrey", "Yorkshire", "Lancashire",
         "England", "India", "Australia", "New Zealand", "South Africa", "Pakistan", "France", "Wales", "Ireland",
         "Scotland", "Italy", "Japan", "Argentina", "Fiji"]
COMPETITIONS = ["Premier League", "Championship", "League One", "FA Cup", "Carabao Cup", "Champions League",
                "Europa League", "Serie A", "La Liga", "Bundesliga", "Ligue 1", "Eredivisie", "SPFL", "MLS",
                "Liga MX", "Copa Libertadores", "NFL", "NBA", "NHL", "MLB", "College Football", "Six Nations",
                "Super League", "Premiership Rugby", "Test Match", "T20 Blast", "IPL", "The Hundred",
                "Formula 1", "MotoGP", "IndyCar", "NASCAR", "World Rally", "UFC", "Boxing", "WWE", "PDC Darts",
                "Snooker", "PGA Tour", "DP World Tour", "ATP Tour", "WTA Tour", "Horse Racing", "Greyhounds",
                "Cycling", "Athletics", "Swimming", "Netball", "Handball", "Volleyball"]
SPORT_FORMS = ["{c}: {a} v {b}", "Live: {c} - {a} v {b}", "{a} vs {b}: {c} Highlights", "{c} {r}: {a} @ {b}",
               "{c} Review: {a} and {b}", "{a} v {b} ({c}, {r})", "{c} Live", "{c} {r} Preview",
               "Classic {c}: {a} v {b} {y}", "{c} Tonight: {a} at {b}"]
ROUNDS = ["Round {n}", "Matchday {n}", "Week {n}", "Game {n}", "Day {n}", "Stage {n}", "Quarter-Final",
          "Semi-Final", "Final", "Qualifying", "Practice {n}", "Race {n}"]
FILM_ADJ = ["Dark", "Silent", "Last", "Lost", "Broken", "Hidden", "Golden", "Midnight", "Burning", "Frozen",
            "Savage", "Gentle", "Crimson", "Eternal", "Distant", "Fallen", "Wild", "Secret", "Final", "Empty",
            "Sweet", "Bitter", "Iron", "Paper", "Glass", "Velvet", "Shadow", "Electric", "Quiet", "Restless"]
FILM_NOUN = ["Horizon", "Kingdom", "Witness", "Harbour", "Frontier", "Protocol", "Legacy", "Vendetta", "Orchard",
             "Mirror", "Station", "Voyage", "Dynasty", "Verdict", "Alibi", "Heist", "Outpost", "Symphony",
             "Covenant", "Reckoning", "Summit", "Exile", "Inheritance", "Descent", "Passage", "Signal", "Vault",
             "Meridian", "Lighthouse", "Carnival", "Monsoon", "Cinema", "Movie Night", "Film Club", "Premiere"]
SHOW_WORDS = ["Secret", "Garden", "Night", "Island", "Kitchen", "Murder", "House", "River", "Empire", "Wild",
              "Planet", "Street", "Doctor", "Hunters", "Road", "Summer", "Winter", "Family", "Coast", "Lost",
              "Antiques", "Auction", "Bakery", "Builders", "Caravan", "Castle", "Cops", "Dating", "Detectives",
              "Dinner", "Dream", "Escape", "Factory", "Farm", "Fishing", "Garage", "Ghost", "Hospital", "Hotel",
              "Millionaire", "Motors", "Mysteries", "Police", "Quiz", "Rescue", "Restoration", "Safari", "School",
              "Ships", "Trains", "Travel", "Vets", "Village", "Weddings", "Wildlife", "Yorkshire", "London",
              "Highland", "Arctic", "Desert", "Jungle", "Ocean", "Mountain", "Railway", "Market", "Country",
              "Football", "Golf", "Racing", "Boxing", "Tennis", "Cricket", "Rugby", "Film", "Movie", "Live", "New"]
SHOW_FORMS = ["{w} {x}", "{w} {x} {z}", "The {w} {x}", "{w} {x}: {z} {v}", "{w} and {x}", "{w} {x} S{s} E{e}",
              "{w} {x}: {a}", "My {w} {x}", "{w}'s {x} {z}", "{w} {x} ({y})"]
REPEATED = 12000  # the varied generator's recurring titles: three draws in ten are one of these


def varied_title(rng, group):
    name = GROUPS[group][0]
    if rng.random() < 0.01:
        return rng.choice(FILLER)
    # Recurring titles, as real guides repeat series and magazines between the one-off ones.
    seed = rng.randrange(REPEATED) if rng.random() < 0.3 else None
    r = random.Random(seed) if seed is not None else rng
    a, b = r.sample(CLUBS, 2)
    words = dict(a=a, b=b, c=r.choice(COMPETITIONS), r=r.choice(ROUNDS).format(n=r.randint(1, 38)),
                 y=r.randint(1950, 2023), w=r.choice(SHOW_WORDS), x=r.choice(SHOW_WORDS), z=r.choice(SHOW_WORDS),
                 v=r.choice(SHOW_WORDS), s=r.randint(1, 12), e=r.randint(1, 24))
    if "Sport" in name or name in ("ESPN", "Eurosport", "Racing TV"):
        return r.choice(SPORT_FORMS).format(**words)
    if name == "Classic Movies" or r.random() < 0.12:
        return f"{r.choice(FILM_ADJ)} {r.choice(FILM_NOUN)} ({words['y']})"
    if name == "World News" and r.random() < 0.6:
        return r.choice(["Evening News", "Weather", "Newsday", "World Business Report", "News at Ten"])
    if r.random() < 0.08:
        return r.choice(SPORT_FORMS).format(**words)
    return r.choice(SHOW_FORMS).format(**words)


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


def programme(rng, channel_id, group, start, stop, varied):
    title = varied_title(rng, group) if varied else title_for(rng, group)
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
    parser.add_argument("--variety", choices=["low", "high"], default="low")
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
                chunk.append(programme(rng, channel_id(c), group, t, stop, args.variety == "high"))
                t = stop
                count += 1
            out.write("".join(chunk))
        out.write("</tv>\n")
    print(f"{count} programmes, {args.channels} channels")


if __name__ == "__main__":
    main()
