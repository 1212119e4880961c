#!/usr/bin/env python3
"""Writes the sample site in examples/: six short Czech articles, the pictures
they name and one attachment.

The articles are windows-1250 bytes with CR LF line ends, which is what the tool
reads; an editor that saves UTF-8 or LF-only lines would change what the pages
show, so edit the texts here and run this script again:

    python3 doc/make-examples.py

The pictures are drawn here as well (a few shapes on a small palette), so that the
sample needs no image tools and every byte of it is known.
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, os.pardir, "examples")

# ---------------------------------------------------------------- articles ---

# One text per file; "\n" is turned into CR LF and "\t" stays a TAB.
ARTICLES = {
    # A title block underlined with "---"; a picture on a line of its own, two
    # spaces after a full stop and TABs that line up a small table.
    "Hrad.TXT": """\
Návštěva hradu Vlčí skála
-------------------------
V sobotu jsme se vydali na hrad Vlčí skála.  Cesta od nádraží trvá asi hodinu a vede lesem podél potoka.
<Hrad.gif>
Hrad založili ve 13. století. Po požáru v roce 1645 zůstal dlouho opuštěný, dnes ho opravuje spolek dobrovolníků a v létě pořádá večerní prohlídky se svíčkami.
\tVstupné:\tdospělí 80 Kč, děti 40 Kč
\tOtevřeno:\tduben až říjen, úterý až neděle
Z věže je vidět až do údolí Sázavy.  Vezměte si dalekohled.
""",
    # A title block underlined with "***"; a picture whose extension is in
    # capitals and an attachment link in the middle of a sentence.
    "vylet.txt": """\
Jarní výlet do Posázaví
***********************
Sraz je v sobotu 12. dubna v 8.15 na hlavním nádraží u pokladen.  Pojedeme vlakem do Týnce nad Sázavou a odtud pěšky po modré značce.
Trasa měří asi 14 km a převýšení je mírné. Mapka trasy:
<mapa.PNG>
S sebou:
\t- pevnou obuv a pláštěnku,
\t- svačinu a pití na celý den,
\t- průkazku na slevu ve vlaku.
Zpátky pojedeme autobusem, jízdní řád je tady: <jizdni_rad.pdf>
Kdo nestihne vlak v 8.32, dožene nás v Čerčanech.
""",
    # No title block: the second line holds no marker, so the page is titled
    # "Kronika" after the file and the first two lines stay in the body. The
    # starred line further down is plain text there.
    "Kronika.TXT": """\
Kronika oddílu 2023
===================
Leden:  zimní přechod Brd, 11 účastníků, ráno mráz -12 °C.
Březen: úklid studánek u Lhoty, vyčistili jsme čtyři prameny.
Červen: týdenní tábor na Vysočině, spali jsme ve stanech u rybníka.
*-*-*-*-*-*-*-*
Kronikář děkuje všem, kdo poslali fotografie.  Zápisy za rok 2024 přibývají průběžně.
""",
    # "+-+" anywhere in the second line makes a title block; the article opens
    # with a picture tag written in mixed case.
    "Oddil.TXT": """\
O našem oddílu
+-+-+-+-+-+-+-+
<LOGO.png>
Turistický oddíl Vlčí stopa vznikl v roce 1992 a dnes má 46 členů od sedmi do sedmdesáti let. Scházíme se každou středu v 17.30 v klubovně ve Školní ulici č. 5.
Vedoucí:\tJana Dvořáková
Hospodář:\tPetr Šťastný
Kronikář:\tOndřej Kříž
Nové členy rádi přivítáme, stačí přijít na schůzku.
""",
    # "+++" between words of the second line is a marker as well; "&" and ">"
    # outside a tag go to the page as they are.
    "recepty.txt": """\
Bramboráky z oddílového kotlíku
+++ recept pro deset hladových turistů +++
Suroviny:
\t2 kg brambor, 3 vejce, 4 stroužky česneku
\thladká mouka, sůl, pepř, majoránka & kmín
Postup:
Brambory oloupeme a nastrouháme najemno, vymačkáme vodu a přidáme ostatní suroviny. Těsto má být hustší než na lívance.
Smažíme na rozpáleném sádle dozlatova.  Kdo nemá sádlo, vezme olej -> chutná to skoro stejně.
""",
    # A title block underlined with "*+*"; a picture tag in a list.
    "Kalendar.txt": """\
Kalendář akcí na jaro
*+*+*+*+*+*+*+*+*+*+*
Duben
\t12. 4.\tJarní výlet do Posázaví
\t26. 4.\tBrigáda na hradě Vlčí skála
Květen
\t10. 5.\tPřechod hřebene, sraz u starého mostu:
<Most.BMP>
\t24. 5.\tNoční pochod s lampiony
Přihlášky posílejte vedoucí vždy do středy před akcí.
""",
}

# ---------------------------------------------------------------- drawing ----


class Canvas:
    """A small picture of palette indices."""

    def __init__(self, width, height, background):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = colour

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule, sampling pixel centres."""
        for y in range(self.height):
            cy = y + 0.5
            crossings = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    crossings.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            crossings.sort()
            for left, right in zip(crossings[0::2], crossings[1::2]):
                for x in range(max(0, math.ceil(left - 0.5)), min(self.width, math.floor(right - 0.5) + 1)):
                    self.pixels[y][x] = colour

    def disc(self, cx, cy, radius, colour):
        for y in range(self.height):
            for x in range(self.width):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                    self.pixels[y][x] = colour

    def line(self, points, width, colour):
        """A thick polyline, drawn as discs along each segment."""
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            steps = max(1, int(math.hypot(bx - ax, by - ay)))
            for i in range(steps + 1):
                t = i / steps
                self.disc_fast(ax + (bx - ax) * t, ay + (by - ay) * t, width / 2, colour)

    def disc_fast(self, cx, cy, radius, colour):
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                if 0 <= x < self.width and 0 <= y < self.height:
                    if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                        self.pixels[y][x] = colour


def draw_castle():
    palette = [(135, 190, 235), (70, 140, 60), (150, 150, 150), (100, 100, 105),
               (180, 40, 30), (40, 30, 30), (250, 240, 200), (40, 100, 40)]
    sky, grass, stone, shadow, roof, dark, cloud, forest = range(8)
    c = Canvas(160, 110, sky)
    c.disc(30, 20, 9, cloud)
    c.disc(40, 17, 11, cloud)
    c.disc(52, 21, 8, cloud)
    c.polygon([(0, 110), (0, 80), (40, 66), (80, 62), (125, 68), (160, 78), (160, 110)], grass)
    c.polygon([(0, 110), (0, 95), (30, 88), (60, 98), (0, 110)], forest)
    c.rect(50, 42, 112, 72, stone)
    for x in range(50, 112, 8):
        c.rect(x, 37, x + 4, 42, stone)
    c.rect(38, 30, 54, 72, shadow)
    c.rect(108, 34, 122, 72, shadow)
    c.polygon([(35, 30), (46, 12), (57, 30)], roof)
    c.polygon([(105, 34), (115, 18), (125, 34)], roof)
    c.rect(74, 56, 88, 72, dark)
    c.disc(81, 56, 7, dark)
    for x in (60, 96):
        c.rect(x, 48, x + 5, 56, dark)
    c.rect(44, 40, 48, 47, dark)
    c.rect(113, 42, 117, 49, dark)
    return c, palette


def draw_map():
    palette = [(238, 232, 205), (90, 150, 220), (120, 120, 120), (200, 30, 30),
               (20, 20, 20), (150, 200, 130), (30, 60, 200)]
    paper, water, road, red, ink, wood, trail = range(7)
    c = Canvas(160, 120, paper)
    c.polygon([(95, 0), (160, 0), (160, 45), (120, 40)], wood)
    c.polygon([(0, 70), (30, 60), (45, 90), (20, 120), (0, 120)], wood)
    c.line([(0, 30), (40, 40), (70, 70), (110, 80), (160, 100)], 7, water)
    c.line([(10, 110), (60, 95), (100, 105), (150, 20)], 3, road)
    c.line([(22, 18), (45, 30), (62, 52), (78, 48), (96, 62), (120, 60), (138, 82)], 2, trail)
    for x, y in ((22, 18), (138, 82)):
        c.disc(x, y, 5, red)
        c.disc(x, y, 2, paper)
    c.polygon([(146, 6), (150, 18), (142, 18)], ink)
    c.rect(145, 18, 147, 26, ink)
    return c, palette


def draw_logo():
    palette = [(255, 255, 255), (20, 90, 50), (240, 200, 40), (90, 60, 30)]
    white, green, sun, wood = range(4)
    c = Canvas(64, 64, white)
    c.disc(32, 32, 30, green)
    c.disc(32, 32, 26, white)
    c.disc(42, 20, 6, sun)
    c.polygon([(14, 46), (28, 22), (42, 46)], green)
    c.polygon([(26, 46), (28, 38), (30, 46)], white)
    c.polygon([(36, 46), (44, 32), (52, 46)], green)
    c.rect(12, 46, 54, 49, wood)
    return c, palette


def draw_bridge():
    palette = [(160, 205, 240), (60, 110, 170), (170, 160, 140), (110, 100, 90),
               (70, 140, 60), (255, 255, 255)]
    sky, water, stone, shadow, grass, foam = range(6)
    c = Canvas(120, 80, sky)
    c.polygon([(0, 60), (0, 40), (14, 44), (20, 60)], grass)
    c.polygon([(120, 60), (120, 38), (104, 42), (98, 60)], grass)
    c.rect(0, 26, 120, 62, stone)
    c.rect(0, 26, 120, 30, shadow)
    for x in range(0, 120, 6):
        c.rect(x, 21, x + 3, 26, shadow)
    for centre in (20, 60, 100):
        c.disc(centre, 62, 14, sky)
    c.rect(0, 56, 120, 80, water)
    for x in range(4, 120, 17):
        c.rect(x, 68, x + 6, 69, foam)
        c.rect(x + 8, 74, x + 12, 75, foam)
    return c, palette


# ---------------------------------------------------------------- encoders ---


def png_bytes(canvas, palette):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in canvas.pixels)
    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"PLTE", b"".join(bytes(rgb) for rgb in palette))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def lzw_gif(indices, min_code_size):
    """Variable-width LZW as GIF image data wants it, codes packed from the low bit."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    run = (indices[0],)
    for pixel in indices[1:]:
        grown = run + (pixel,)
        if grown in table:
            run = grown
            continue
        emit(table[run], width)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            # The decoder widens its codes one code later than the encoder adds them.
            if next_code - 1 == (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh()
        run = (pixel,)
    emit(table[run], width)
    # The decoder adds an entry for that last code too, and may widen before the end code.
    if next_code == (1 << width) and width < 12:
        width += 1
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif_bytes(canvas, palette):
    depth = max(1, math.ceil(math.log2(len(palette))))
    colours = list(palette) + [(0, 0, 0)] * ((1 << depth) - len(palette))
    min_code_size = max(2, depth)
    data = lzw_gif([p for row in canvas.pixels for p in row], min_code_size)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", canvas.width, canvas.height, 0x80 | (depth - 1), 0, 0)
            + b"".join(bytes(rgb) for rgb in colours)
            + b"," + struct.pack("<HHHHB", 0, 0, canvas.width, canvas.height, 0)
            + bytes([min_code_size]) + blocks + b"\x00;")


def bmp_bytes(canvas, palette):
    """A 4-bit palette BMP, rows bottom up, each padded to four bytes."""
    colours = list(palette) + [(0, 0, 0)] * (16 - len(palette))
    row_size = ((canvas.width * 4 + 31) // 32) * 4
    rows = []
    for row in reversed(canvas.pixels):
        packed = bytearray()
        for i in range(0, canvas.width, 2):
            high = row[i]
            low = row[i + 1] if i + 1 < canvas.width else 0
            packed.append(high << 4 | low)
        rows.append(bytes(packed) + b"\x00" * (row_size - len(packed)))
    pixel_data = b"".join(rows)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    return (b"BM" + struct.pack("<IHHI", offset + len(pixel_data), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 4, 0,
                          len(pixel_data), 2835, 2835, 16, 0)
            + table + pixel_data)


def timetable_pdf():
    """A one-page PDF in the core Courier font; its offsets are counted here."""
    lines = [
        "Jizdni rad - autobus Tynec nad Sazavou - Praha",
        "",
        "sobota a nedele:",
        "  Tynec nad Sazavou, nam.   15.05   16.35   18.05",
        "  Cercany, zel. st.         15.22   16.52   18.22",
        "  Praha, Roztyly            16.10   17.40   19.10",
    ]
    text = ["BT", "/F1 12 Tf", "14 TL", "50 780 Td"]
    for line in lines:
        text.append("(" + line.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ") '")
    text.append("ET")
    stream = "\n".join(text).encode("ascii")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
        b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        b"<< /Length " + str(len(stream)).encode() + b" >>\nstream\n" + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += str(number).encode() + b" 0 obj\n" + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 " + str(len(objects) + 1).encode() + b"\n0000000000 65535 f \n"
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += (b"trailer\n<< /Size " + str(len(objects) + 1).encode() + b" /Root 1 0 R >>\nstartxref\n"
            + str(xref).encode() + b"\n%%EOF\n")
    return bytes(out)


# ---------------------------------------------------------------- main -------


def main():
    os.makedirs(EXAMPLES, exist_ok=True)
    files = {name: text.replace("\n", "\r\n").encode("cp1250") for name, text in ARTICLES.items()}
    files["Hrad.gif"] = gif_bytes(*draw_castle())
    files["mapa.PNG"] = png_bytes(*draw_map())
    files["logo.png"] = png_bytes(*draw_logo())
    files["most.bmp"] = bmp_bytes(*draw_bridge())
    files["jizdni_rad.pdf"] = timetable_pdf()
    for name, data in sorted(files.items()):
        with open(os.path.join(EXAMPLES, name), "wb") as out:
            out.write(data)
        print(f"{len(data):6d}  examples/{name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
