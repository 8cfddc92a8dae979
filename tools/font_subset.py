#!/usr/bin/env python3
"""font_subset.py FONT TEXTS OUT_FONT: the glyphs of FONT for every character in the file TEXTS (and the
printable ASCII range, for typed input), renamed as the font's licence asks of a derived font."""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Office Boss Gothic"


def main(font_path, texts_path, out_path):
    with open(texts_path, encoding="utf-8") as f:
        text = f.read()
    unicodes = sorted({ord(c) for c in text if ord(c) >= 0x20} | set(range(0x20, 0x7F)))
    options = subset.Options()
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.hinting = True
    font = TTFont(font_path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=unicodes)
    subsetter.subset(font)
    # A derived font may not carry the original's name (IPA Font License, Article 3.1 (4)).
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (1, 4, 16, 18, 21):
            names.setName(FAMILY, record.nameID, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 6:
            names.setName(FAMILY.replace(" ", ""), 6, record.platformID, record.platEncID, record.langID)
        elif record.nameID == 3:
            names.setName(FAMILY + " subset", 3, record.platformID, record.platEncID, record.langID)
    font.save(out_path)
    missing = [u for u in unicodes if u not in font.getBestCmap() and u > 0x20]
    print(f"font_subset: {len(font.getGlyphOrder())} glyphs for {len(unicodes)} characters, "
          f"{len(missing)} without a glyph in {font_path}")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
