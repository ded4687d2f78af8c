#!/usr/bin/env python3
"""Writes a deterministic XMLTV guide for the guide benchmarks.

Usage: make_xmltv_guide.py OUT.xml [--channels 2000] [--days 7] [--gzip]
The default (2,000 channels x 7 days) is about 100 MB. The same seed gives the
same bytes on every run, so figures from different machines compare.
"""
import argparse
import gzip
import random
import time

SEED = 20261216
START_EPOCH = 1767225600  # 2026-01-01 00:00 UTC

WORDS = ("news world sport evening morning live report weather film drama series kids "
         "music history nature science travel cooking comedy talk show magazine special "
         "documentary classic final match league cup update late night early").split()
ACCENTED = ["Café", "Noticias de la mañana", "Über Grenzen", "Ça commence", "Ñandú",
            "Новости", "Прогноз погоды", "الأخبار", "天気予報", "Fútbol", "São Paulo",
            "Crème brûlée", "Ελλάδα", "Żubr", "Øresund"]
CATEGORIES = ["News", "Sports", "Movie", "Series", "Kids", "Music", "Documentary",
              "Entertainment", "Lifestyle", "Comedy", "Drama", "Talk"]
OFFSETS = ["+0000", "+0100", "+0200", "-0500", "+0530", "-0230"]


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def stamp(epoch, offset):
    sign = 1 if offset[0] == "+" else -1
    local = epoch + sign * (int(offset[1:3]) * 3600 + int(offset[3:5]) * 60)

    t = time.gmtime(local)
    return "%04d%02d%02d%02d%02d%02d %s" % (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min,
                                           t.tm_sec, offset)


def phrase(rng, lo, hi):
    words = [rng.choice(WORDS) for _ in range(rng.randint(lo, hi))]
    if rng.random() < 0.15:
        words.insert(rng.randrange(len(words) + 1), rng.choice(ACCENTED))
    return " ".join(words)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--channels", type=int, default=2000)
    ap.add_argument("--days", type=int, default=7)
    ap.add_argument("--gzip", action="store_true")
    args = ap.parse_args()
    rng = random.Random(SEED)
    opener = gzip.open if args.gzip else open
    with opener(args.out, "wt", encoding="utf-8", newline="\n") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<!DOCTYPE tv SYSTEM "xmltv.dtd">\n<tv generator-info-name="brintle-bench">\n')
        for c in range(args.channels):
            out.write('  <channel id="Channel%d.bench">\n' % c)
            out.write('    <display-name lang="en">%s %d</display-name>\n' % (esc(phrase(rng, 1, 2)).title(), c))
            out.write('    <display-name>CH %d</display-name>\n' % c)
            out.write('    <icon src="http://logos.invalid/%d.png"/>\n  </channel>\n' % c)
        for c in range(args.channels):
            offset = OFFSETS[c % len(OFFSETS)]
            t = START_EPOCH
            end = START_EPOCH + args.days * 86400
            while t < end:
                length = rng.choice((20, 30, 45, 60, 60, 90, 90, 120, 150)) * 60
                out.write('  <programme start="%s" stop="%s" channel="Channel%d.bench">\n'
                          % (stamp(t, offset), stamp(t + length, offset), c))
                out.write('    <title lang="en">%s</title>\n' % esc(phrase(rng, 1, 5).capitalize()))
                if rng.random() < 0.3:
                    out.write('    <sub-title lang="en">%s</sub-title>\n' % esc(phrase(rng, 2, 6)))
                out.write('    <desc lang="en">%s.</desc>\n' % esc(phrase(rng, 5, 22).capitalize()))
                for cat in rng.sample(CATEGORIES, rng.randint(1, 2)):
                    out.write('    <category lang="en">%s</category>\n' % cat)
                if rng.random() < 0.2:
                    out.write('    <episode-num system="onscreen">S%dE%d</episode-num>\n'
                              % (rng.randint(1, 9), rng.randint(1, 30)))
                out.write('  </programme>\n')
                t += length
        out.write('</tv>\n')


if __name__ == "__main__":
    main()
