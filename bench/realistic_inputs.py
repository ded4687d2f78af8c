#!/usr/bin/env python3
"""Provider inputs shaped like the ones users bring, made apart from the test provider.

    realistic_inputs.py playlist FILE        200,000 entries, about 50 MB
    realistic_inputs.py guide FILE           2,000 channels x 7 days, about 107 MB
    realistic_inputs.py xtream DIR           the six player API list bodies, about 100 MB
    realistic_inputs.py xtream DIR L M S     the same with L channels, M films and S series
                                             (20000 100000 15000: the 135,000-item library)

The same seed gives the same bytes. The mixes follow what large providers send: country
prefixes and quality tags in names, logos on most entries, guide ids on live channels only,
catch-up attributes on a share of them, long descriptions in several languages with accents,
sub-titles, episode numbers and credits on part of the guide.
"""
import json
import os
import random
import sys
import time

SEED = 20261217

COUNTRIES = [("UK", "en", "English"), ("US", "en", "English"), ("ES", "es", "Spanish"),
             ("FR", "fr", "French"), ("DE", "de", "German"), ("IT", "it", "Italian"),
             ("PT", "pt", "Portuguese"), ("NL", "nl", "Dutch"), ("PL", "pl", "Polish"),
             ("TR", "tr", "Turkish"), ("AR", "ar", "Arabic"), ("RU", "ru", "Russian")]
GENRES = ["News", "Sports", "Movies", "Kids", "Documentary", "Music", "Entertainment",
          "Series", "Lifestyle", "Religion", "Regional", "Cooking"]
QUALITIES = ["HD", "FHD", "4K", "SD", "HEVC", ""]
WORDS = {
    "en": "the night city last house river road secret world story life love war king summer "
          "winter island girl man home fire dark light lost return journey island ocean".split(),
    "es": "la noche ciudad último casa río camino secreto mundo historia vida amor guerra "
          "rey verano invierno isla niña hombre hogar fuego oscuro luz perdido regreso".split(),
    "fr": "la nuit ville dernière maison rivière route secret monde histoire vie amour "
          "guerre roi été hiver île fille homme foyer feu sombre lumière perdu retour".split(),
    "de": "die nacht stadt letzte haus fluss straße geheimnis welt geschichte leben liebe "
          "krieg könig sommer winter insel mädchen mann heimat feuer dunkel licht".split(),
    "it": "la notte città ultima casa fiume strada segreto mondo storia vita amore guerra "
          "re estate inverno isola ragazza uomo fuoco buio luce perduto ritorno".split(),
    "pt": "a noite cidade última casa rio estrada segredo mundo história vida amor guerra "
          "rei verão inverno ilha menina homem lar fogo escuro luz perdido regresso".split(),
    "nl": "de nacht stad laatste huis rivier weg geheim wereld verhaal leven liefde oorlog "
          "koning zomer winter eiland meisje man thuis vuur donker licht".split(),
    "pl": "noc miasto ostatni dom rzeka droga tajemnica świat historia życie miłość wojna "
          "król lato zima wyspa dziewczyna człowiek ogień ciemność światło".split(),
    "tr": "gece şehir son ev nehir yol sır dünya hikaye hayat aşk savaş kral yaz kış ada "
          "kız adam yuva ateş karanlık ışık kayıp dönüş".split(),
    "ar": "الليل المدينة الأخير البيت النهر الطريق السر العالم القصة الحياة الحب الحرب "
          "الملك الصيف الشتاء الجزيرة".split(),
    "ru": "ночь город последний дом река дорога тайна мир история жизнь любовь война "
          "король лето зима остров девушка человек огонь тьма свет".split(),
}


def words(rng, lang, count):
    pool = WORDS[lang]
    return " ".join(rng.choice(pool) for _ in range(count))


def title(rng, lang, low=1, high=4):
    text = words(rng, lang, rng.randint(low, high))
    return text[:1].upper() + text[1:]


def stamp(t):
    return time.strftime("%Y%m%d%H%M%S", time.gmtime(t))


def xml_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def channel_table(rng, count):
    channels = []
    for n in range(count):
        code, lang, language = COUNTRIES[n % len(COUNTRIES)]
        genre = GENRES[(n // len(COUNTRIES)) % len(GENRES)]
        quality = rng.choice(QUALITIES)
        base = title(rng, lang, 1, 3)
        name = f"{code}: {base} {n % 97 + 1}" + (f" {quality}" if quality else "")
        guide_id = f"{base.lower().replace(' ', '')}{n}.{code.lower()}"
        channels.append({"n": n, "code": code, "lang": lang, "language": language, "genre": genre,
                         "name": name, "id": guide_id})
    return channels


def write_playlist(path):
    rng = random.Random(SEED)
    live = channel_table(rng, 40_000)
    out = ['#EXTM3U x-tvg-url="https://epg.example.net/guide.xml.gz" url-tvg="https://epg.example.net/guide.xml.gz"\n']
    host = "http://line.example.net:8080"
    for ch in live:
        attrs = [f'tvg-id="{ch["id"]}"', f'tvg-name="{ch["name"]}"']
        if rng.random() < 0.9:
            attrs.append(f'tvg-logo="https://logos.example.net/{ch["code"].lower()}/{ch["n"]}.png"')
        attrs += [f'tvg-country="{ch["code"]}"', f'tvg-language="{ch["language"]}"',
                  f'group-title="{ch["code"]} | {ch["genre"]}"']
        if rng.random() < 0.25:
            attrs += ['catchup="xc"', f'catchup-days="{rng.choice([1, 3, 7, 14])}"',
                      f'catchup-source="{host}/timeshift/user/pass/{{duration}}/{{Y}}-{{m}}-{{d}}:{{H}}-{{M}}/{ch["n"]}.ts"']
        if rng.random() < 0.03:
            out.append(f'#EXTINF:-1 {" ".join(attrs)},{ch["name"]}\n#EXTVLCOPT:http-user-agent=Mozilla/5.0 (SMART-TV)\n'
                       f'{host}/live/user/pass/{ch["n"]}.ts\n')
        else:
            out.append(f'#EXTINF:-1 {" ".join(attrs)},{ch["name"]}\n{host}/live/user/pass/{ch["n"]}.ts\n')
    for n in range(120_000):
        code, lang, _ = COUNTRIES[rng.randrange(len(COUNTRIES))]
        name = f"{title(rng, lang)} ({rng.randint(1950, 2026)})"
        genre = rng.choice(GENRES)
        logo = f'tvg-logo="https://images.example.org/t/p/w600_and_h900/{rng.getrandbits(64):016x}.jpg" ' if rng.random() < 0.95 else ""
        out.append(f'#EXTINF:-1 tvg-id="" tvg-name="{code} - {name}" {logo}group-title="VOD | {code} | {genre}",'
                   f'{code} - {name}\n{host}/movie/user/pass/{300000 + n}.{rng.choice(["mkv", "mp4", "avi"])}\n')
    shows = [(title(rng, COUNTRIES[s % len(COUNTRIES)][1]), COUNTRIES[s % len(COUNTRIES)][0], s) for s in range(4_000)]
    n = 0
    while n < 40_000:
        show, code, cover = shows[rng.randrange(len(shows))]
        season = rng.randint(1, 6)
        for episode in range(1, rng.randint(4, 12)):
            if n >= 40_000:
                break
            name = f"{code} - {show} S{season:02d} E{episode:02d}"
            out.append(f'#EXTINF:-1 tvg-id="" tvg-name="{name}" tvg-logo="https://images.example.org/s/{cover}.jpg" '
                       f'group-title="Series | {code}",{name}\n{host}/series/user/pass/{700000 + n}.mp4\n')
            n += 1
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join(out))


def write_guide(path):
    rng = random.Random(SEED + 1)
    channels = channel_table(rng, 2_000)
    start = 1_797_465_600  # 2026-12-17 00:00 UTC
    end = start + 7 * 86_400
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n'
                '<tv generator-info-name="epg.example.net" generator-info-url="https://epg.example.net">\n')
        for ch in channels:
            f.write(f'  <channel id="{ch["id"]}">\n    <display-name lang="{ch["lang"]}">{xml_escape(ch["name"])}</display-name>\n'
                    f'    <display-name>{ch["n"] + 100}</display-name>\n'
                    f'    <icon src="https://logos.example.net/{ch["code"].lower()}/{ch["n"]}.png" />\n'
                    f'    <url>https://www.example.net/{ch["n"]}</url>\n  </channel>\n')
        for ch in channels:
            lang = ch["lang"]
            at = start
            piece = []
            while at < end:
                length = rng.choice([30, 30, 45, 60, 60, 90, 120, 150]) * 60
                body = [f'    <title lang="{lang}">{xml_escape(title(rng, lang))}</title>\n']
                if rng.random() < 0.5:
                    body.append(f'    <sub-title lang="{lang}">{xml_escape(title(rng, lang, 2, 6))}</sub-title>\n')
                if rng.random() < 0.9:
                    body.append(f'    <desc lang="{lang}">{xml_escape(words(rng, lang, rng.randint(5, 20)))}.</desc>\n')
                if rng.random() < 0.1:
                    body.append('    <credits>\n' + "".join(
                        f'      <actor>{xml_escape(title(rng, lang, 2, 2))}</actor>\n' for _ in range(rng.randint(1, 4)))
                        + '    </credits>\n')
                body.append(f'    <category lang="en">{ch["genre"]}</category>\n')
                if rng.random() < 0.4:
                    body.append(f'    <episode-num system="xmltv_ns">{rng.randint(0, 9)}.{rng.randint(0, 24)}.</episode-num>\n')
                if rng.random() < 0.3:
                    body.append(f'    <icon src="https://images.example.org/p/{rng.getrandbits(48):012x}.jpg" />\n')
                if rng.random() < 0.15:
                    body.append('    <rating system="MPAA">\n      <value>PG-13</value>\n    </rating>\n')
                piece.append(f'  <programme start="{stamp(at)} +0000" stop="{stamp(at + length)} +0000" channel="{ch["id"]}">\n'
                             + "".join(body) + '  </programme>\n')
                at += length
            f.write("".join(piece))
        f.write("</tv>\n")


def write_xtream(folder, live_count=60_000, vod_count=160_000, series_count=40_000):
    rng = random.Random(SEED + 2)
    os.makedirs(folder, exist_ok=True)
    now = 1_797_465_600

    def categories(prefix, count, first_id):
        return [{"category_id": str(first_id + i), "category_name": f"{COUNTRIES[i % len(COUNTRIES)][0]} | {prefix} {GENRES[i % len(GENRES)]} {i}",
                 "parent_id": 0} for i in range(count)]

    live_cats = categories("Live", 400, 1)
    vod_cats = categories("VOD", 200, 1000)
    series_cats = categories("Series", 100, 2000)
    live = []
    for ch in channel_table(rng, live_count):
        live.append({"num": ch["n"] + 1, "name": ch["name"], "stream_type": "live", "stream_id": 10_000 + ch["n"],
                     "stream_icon": f"https://logos.example.net/{ch['code'].lower()}/{ch['n']}.png" if rng.random() < 0.9 else "",
                     "epg_channel_id": ch["id"], "added": str(now - rng.randint(0, 10**8)), "is_adult": "0",
                     "category_id": rng.choice(live_cats)["category_id"], "custom_sid": "", "tv_archive": int(rng.random() < 0.25),
                     "direct_source": "", "tv_archive_duration": rng.choice([0, 3, 7])})
    vod = []
    for n in range(vod_count):
        lang = COUNTRIES[rng.randrange(len(COUNTRIES))][1]
        vod.append({"num": n + 1, "name": f"{title(rng, lang)} ({rng.randint(1950, 2026)})", "stream_type": "movie",
                    "stream_id": 400_000 + n, "stream_icon": f"https://images.example.org/t/p/w600/{rng.getrandbits(64):016x}.jpg",
                    "rating": f"{rng.uniform(0, 10):.1f}", "rating_5based": round(rng.uniform(0, 5), 1),
                    "added": str(now - rng.randint(0, 10**8)), "is_adult": "0", "category_id": rng.choice(vod_cats)["category_id"],
                    "container_extension": rng.choice(["mkv", "mp4"]), "custom_sid": "", "direct_source": ""})
    series = []
    for n in range(series_count):
        lang = COUNTRIES[rng.randrange(len(COUNTRIES))][1]
        series.append({"num": n + 1, "name": title(rng, lang), "series_id": 900_000 + n,
                       "cover": f"https://images.example.org/s/{rng.getrandbits(64):016x}.jpg",
                       "plot": words(rng, lang, rng.randint(15, 50)) + ".", "cast": ", ".join(title(rng, lang, 2, 2) for _ in range(3)),
                       "director": title(rng, lang, 2, 2), "genre": rng.choice(GENRES), "releaseDate": f"{rng.randint(1990, 2026)}-0{rng.randint(1, 9)}-1{rng.randint(0, 9)}",
                       "last_modified": str(now - rng.randint(0, 10**7)), "rating": f"{rng.uniform(0, 10):.1f}",
                       "rating_5based": round(rng.uniform(0, 5), 1), "backdrop_path": [f"https://images.example.org/b/{rng.getrandbits(48):012x}.jpg"],
                       "youtube_trailer": "", "episode_run_time": str(rng.choice([22, 45, 60])),
                       "category_id": rng.choice(series_cats)["category_id"]})
    bodies = {"get_live_categories": live_cats, "get_vod_categories": vod_cats, "get_series_categories": series_cats,
              "get_live_streams": live, "get_vod_streams": vod, "get_series": series}
    for name, body in bodies.items():
        with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
            # Providers escape slashes and send non-ASCII as \u escapes about as often as not.
            text = json.dumps(body, ensure_ascii=(name == "get_series"), separators=(",", ":"))
            f.write(text.replace("/", "\\/"))


def main():
    if sys.argv[1:2] == ["xtream"] and len(sys.argv) == 6 and all(a.isdigit() for a in sys.argv[3:]):
        write_xtream(sys.argv[2], *(int(a) for a in sys.argv[3:]))
        return
    if len(sys.argv) != 3 or sys.argv[1] not in ("playlist", "guide", "xtream"):
        sys.exit(__doc__)
    {"playlist": write_playlist, "guide": write_guide, "xtream": write_xtream}[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
