#!/usr/bin/env python3
"""Draws the game's icon: the boss in suit and red tie on a yellow tile.

Usage: make_icon.py OUTDIR NAME

Writes OUTDIR/NAME.svg, OUTDIR/icons/<N>x<N>/NAME.png for the sizes the
desktop asks for (rendered from the SVG with rsvg-convert, Debian's librsvg2-bin) and
OUTDIR/window_icon.cpp, which puts the 128 px picture in the binary for the window.
The shapes are few and large so that the face still reads at 48 px.
"""
import os
import subprocess
import sys

SIZES = (48, 64, 128, 256, 512)
WINDOW_SIZE = 128

SKIN, SKIN_SHADE = "#f0c8a4", "#d9a983"
HAIR, EYES = "#3a2419", "#231a14"
SUIT, LAPEL, TIE = "#1f2b4f", "#141c36", "#c0161d"

SVG = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffdc62"/>
      <stop offset="1" stop-color="#eeaa22"/>
    </linearGradient>
    <clipPath id="inside"><rect x="10" y="10" width="236" height="236" rx="44"/></clipPath>
  </defs>
  <rect x="10" y="10" width="236" height="236" rx="44" fill="url(#tile)"/>
  <g clip-path="url(#inside)">
    <path d="M30 256 C30 196 66 170 128 168 C190 170 226 196 226 256 Z" fill="{SUIT}"/>
    <path d="M102 170 L154 170 L128 218 Z" fill="#ffffff"/>
    <path d="M102 170 L128 218 L110 228 L88 180 Z M154 170 L128 218 L146 228 L168 180 Z" fill="{LAPEL}"/>
    <path d="M119 172 L137 172 L133 184 L123 184 Z M123 184 L133 184 L142 228 L128 244 L114 228 Z" fill="{TIE}"/>
    <rect x="112" y="136" width="32" height="36" fill="{SKIN_SHADE}"/>
    <ellipse cx="83" cy="108" rx="8" ry="13" fill="{SKIN_SHADE}"/>
    <ellipse cx="173" cy="108" rx="8" ry="13" fill="{SKIN_SHADE}"/>
    <ellipse cx="128" cy="104" rx="45" ry="52" fill="{SKIN}"/>
    <path d="M82 102 C78 58 104 44 128 44 C154 44 180 58 174 102 C166 82 150 72 128 72 C106 72 90 82 82 102 Z"
          fill="{HAIR}"/>
    <rect x="103" y="98" width="13" height="13" rx="2" fill="{EYES}"/>
    <rect x="140" y="98" width="13" height="13" rx="2" fill="{EYES}"/>
    <path d="M110 130 Q128 142 146 130" fill="none" stroke="#8a4a3a" stroke-width="6" stroke-linecap="round"/>
  </g>
  <rect x="10" y="10" width="236" height="236" rx="44" fill="none" stroke="#9a6c08" stroke-width="6"/>
</svg>
"""


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_icon.py OUTDIR NAME")
    out, name = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    svg = os.path.join(out, name + ".svg")
    with open(svg, "w", encoding="utf-8") as f:
        f.write(SVG)
    for n in SIZES:
        d = os.path.join(out, "icons", f"{n}x{n}")
        os.makedirs(d, exist_ok=True)
        subprocess.run(["rsvg-convert", "-w", str(n), "-h", str(n), "-o", os.path.join(d, name + ".png"), svg],
                       check=True)
    with open(os.path.join(out, "icons", f"{WINDOW_SIZE}x{WINDOW_SIZE}", name + ".png"), "rb") as f:
        png = f.read()
    rows = ",\n".join("    " + ", ".join(str(b) for b in png[i:i + 24]) for i in range(0, len(png), 24))
    with open(os.path.join(out, "window_icon.cpp"), "w", encoding="utf-8") as f:
        f.write("// Written by dist/linux/make_icon.py: the window's icon as a PNG file.\n"
                "#include \"desktop/window_identity.h\"\n\n"
                "namespace desktop {\n\n"
                "namespace {\n"
                f"const unsigned char kPng[{len(png)}] = {{\n{rows}}};\n"
                "}  // namespace\n\n"
                "std::span<const unsigned char> windowIconPng() { return kPng; }\n\n"
                "}  // namespace desktop\n")


if __name__ == "__main__":
    main()
