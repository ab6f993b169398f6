#!/usr/bin/env python3
"""Writes the image sets of the shared controls into resources/images.

Every set has one line-drawn glyph in four looks, by the naming rule of the
controls: base (normal), base + "2" (hover), base + "3" (pressed) and base + "4"
(disabled). Hover and pressed sit on a tinted plate so the looks stay apart even
where the glyph is thin. Run it again after changing a glyph; the output is
stable.
"""
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "resources", "images")

# glyph colour, plate colour (None: no plate)
LOOKS = {
    "": ("#5F6673", None),
    "2": ("#2C7BE5", "#E3EEFD"),
    "3": ("#FFFFFF", "#2C7BE5"),
    "4": ("#C9CED6", None),
}

# 16 x 16 glyphs drawn with round strokes 1.6 wide (fills marked with fill=).
GLYPHS = {
    "sync": '<path d="M13.5 6.5A5.6 5.6 0 0 0 3.2 5"/><path d="M3 2v3.2h3.2"/>'
            '<path d="M2.5 9.5A5.6 5.6 0 0 0 12.8 11"/><path d="M13 14v-3.2H9.8"/>',
    "share": '<circle cx="12" cy="3.5" r="2"/><circle cx="4" cy="8" r="2"/><circle cx="12" cy="12.5" r="2"/>'
             '<path d="M5.8 7 10.2 4.5M5.8 9l4.4 2.5"/>',
    "star": '<path d="m8 1.8 1.9 3.9 4.3.6-3.1 3 .7 4.3L8 11.6l-3.8 2 .7-4.3-3.1-3 4.3-.6z"/>',
    "edit": '<path d="M10.5 2.5l3 3-8 8H2.5v-3z"/><path d="M9 4l3 3"/>',
    "copy": '<rect x="5" y="5" width="9" height="9" rx="1.5"/><path d="M11 5V3.5A1.5 1.5 0 0 0 9.5 2h-6A1.5 1.5 0 0 0 2 3.5v6A1.5 1.5 0 0 0 3.5 11H5"/>',
    "move": '<path d="M1.8 4.2a1 1 0 0 1 1-1h3.4l1.4 1.6h5.6a1 1 0 0 1 1 1v6.9a1 1 0 0 1-1 1H2.8a1 1 0 0 1-1-1z"/>'
            '<path d="M5.5 9.2h5M8.8 7.3l1.9 1.9-1.9 1.9"/>',
    "refresh": '<path d="M13.6 8.2A5.6 5.6 0 1 1 11.9 4"/><path d="M13.2 1.8v3.6H9.6"/>',
    "download": '<path d="M8 2v8.2M4.6 7l3.4 3.4L11.4 7"/><path d="M2.5 11.5v1.5a1 1 0 0 0 1 1h9a1 1 0 0 0 1-1v-1.5"/>',
    "info": '<circle cx="8" cy="8" r="6.2"/><path d="M8 7.2v4.2"/><circle cx="8" cy="4.8" r=".5" fill="currentColor"/>',
    "delete": '<path d="M2.5 4h11M6.2 4V2.6h3.6V4"/><path d="M3.8 4l.8 9.4a1 1 0 0 0 1 .9h4.8a1 1 0 0 0 1-.9l.8-9.4"/>'
              '<path d="M6.6 6.8v4.6M9.4 6.8v4.6"/>',
    "sort": '<path d="M5.5 4h8.5M5.5 8h8.5M5.5 12h8.5"/><circle cx="2.6" cy="4" r=".6" fill="currentColor"/>'
            '<circle cx="2.6" cy="8" r=".6" fill="currentColor"/><circle cx="2.6" cy="12" r=".6" fill="currentColor"/>',
    "img": '<rect x="2" y="2" width="5" height="5" rx="1"/><rect x="9" y="2" width="5" height="5" rx="1"/>'
           '<rect x="2" y="9" width="5" height="5" rx="1"/><rect x="9" y="9" width="5" height="5" rx="1"/>',
    "newfolder": '<path d="M1.8 4.2a1 1 0 0 1 1-1h3.4l1.4 1.6h5.6a1 1 0 0 1 1 1v6.9a1 1 0 0 1-1 1H2.8a1 1 0 0 1-1-1z"/>'
                 '<path d="M8 7v4.4M5.8 9.2h4.4"/>',
    "upload": '<path d="M8 10.4V2.2M4.6 5.4 8 2l3.4 3.4"/><path d="M2.5 11.5v1.5a1 1 0 0 0 1 1h9a1 1 0 0 0 1-1v-1.5"/>',
    "icon_preview": '<path d="M1.2 8S3.8 3.2 8 3.2 14.8 8 14.8 8 12.2 12.8 8 12.8 1.2 8 1.2 8z"/><circle cx="8" cy="8" r="2.2"/>',
    "cancellink": '<path d="M6.6 9.4a2.6 2.6 0 0 0 3.7 0l2.2-2.2a2.6 2.6 0 0 0-3.7-3.7l-.8.8"/>'
                  '<path d="M9.4 6.6a2.6 2.6 0 0 0-3.7 0L3.5 8.8a2.6 2.6 0 0 0 3.7 3.7l.8-.8"/><path d="M2 2l12 12"/>',
    "unstar": '<path d="m8 1.8 1.9 3.9 4.3.6-3.1 3 .7 4.3L8 11.6l-3.8 2 .7-4.3-3.1-3 4.3-.6z"/><path d="M1.6 1.6l12.8 12.8"/>',
    "uncollect": '<path d="M3.5 1.8h9v12.4L8 11.2l-4.5 3z"/><path d="M5.8 6.6h4.4"/>',
    "copylink": '<path d="M6.6 9.4a2.6 2.6 0 0 0 3.7 0l2.2-2.2a2.6 2.6 0 0 0-3.7-3.7l-.8.8"/>'
                '<path d="M9.4 6.6a2.6 2.6 0 0 0-3.7 0L3.5 8.8a2.6 2.6 0 0 0 3.7 3.7l.8-.8"/>',
}

# Images of other controls: name -> (width, height, glyph, glyph size, looks).
MORE = ('<circle cx="3.5" cy="8" r="1" fill="currentColor"/><circle cx="8" cy="8" r="1" fill="currentColor"/>'
        '<circle cx="12.5" cy="8" r="1" fill="currentColor"/>')
NO_DATA = {
    "nodata_files": ("#2C7BE5", '<path d="M112 78v16M104 86h16"/>'),
    "nodata_failed": ("#E5484D", '<path d="M106 80l12 12M118 80l-12 12"/>'),
    "nodata_wrong": ("#F5A623", '<path d="M112 77v10"/><path d="M112 94v.5"/>'),
}
CLOSE = '<path d="M4 4l8 8M12 4l-8 8"/>'

# The sidebar's fixed buttons and the lock button (36 x 36): normal and selected ("2").
SIDEBAR = {
    "add": '<path d="M8 3v10M3 8h10"/>',
    "more": '<circle cx="3" cy="8" r=".9" fill="currentColor"/><circle cx="8" cy="8" r=".9" fill="currentColor"/>'
            '<circle cx="13" cy="8" r=".9" fill="currentColor"/>',
    "history": '<circle cx="8" cy="8" r="6.2"/><path d="M8 4.4V8l2.6 1.6"/>',
    "share": GLYPHS["share"],
    "star": GLYPHS["star"],
    "lock": '<rect x="3" y="7" width="10" height="7.5" rx="1.5"/><path d="M5.2 7V5a2.8 2.8 0 0 1 5.6 0v2"/>',
}
SIDEBAR_LOOKS = {"": "#5F6673", "2": "#2C7BE5"}
# The popover's move-to-top arrow (30 x 20): normal, hover ("2"), pressed ("3").
TOP = '<path d="M3 2.5h10M8 14V5.5M4.8 8.6 8 5.4l3.2 3.2"/>'
TOP_LOOKS = {"": ("#8A9099", None), "2": ("#2C7BE5", "#E3EEFD"), "3": ("#FFFFFF", "#2C7BE5")}


def svg(width, height, glyph, colour, plate, glyph_size=16, plate_radius=5):
    gx = (width - glyph_size) / 2
    gy = (height - glyph_size) / 2
    scale = glyph_size / 16
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}">']
    if plate:
        parts.append(f'<rect x="2" y="1" width="{width - 4}" height="{height - 2}" rx="{plate_radius}" fill="{plate}"/>')
    parts.append(f'<g transform="translate({gx:g} {gy:g}) scale({scale:g})" color="{colour}" fill="none" '
                 f'stroke="{colour}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round">')
    parts.append(glyph.replace('fill="currentColor"', f'fill="{colour}" stroke="none"'))
    parts.append("</g></svg>\n")
    return "".join(parts)


# The transfer list: row buttons (24 x 24), direction marks (normal and failed,
# "2"), the small images in the middle of the progress ring, and the empty list.
TRANSFER_BUTTONS = {
    "delete": CLOSE,
    "pause": '<path d="M6 4v8M10 4v8"/>',
    "start": '<path d="M5.5 3.5v9l7-4.5z"/>',
    "refresh": GLYPHS["refresh"],
    "complete": '<circle cx="8" cy="8" r="6.2"/><path d="m5.2 8.2 2 2 3.8-4"/>',
    "find": '<circle cx="7" cy="7" r="4.4"/><path d="m10.3 10.3 3.4 3.4"/>',
}
TRANSFER_MARKS = {
    "up": '<path d="M8 13V3.4M4.4 7 8 3.4 11.6 7"/>',
    "down": '<path d="M8 3v9.6M4.4 9 8 12.6 11.6 9"/>',
}


def transfer_images():
    written = 0
    for name, glyph in TRANSFER_BUTTONS.items():
        colour = "#E5484D" if name == "delete" else "#2C7BE5"
        with open(os.path.join(OUT, f"transfer_{name}.svg"), "w") as f:
            f.write(svg(24, 24, glyph, colour, None, glyph_size=14))
        written += 1
    for name, glyph in TRANSFER_MARKS.items():
        for suffix, colour in (("", "#8A9099"), ("2", "#E5484D")):
            with open(os.path.join(OUT, f"transfer_{name}{suffix}.svg"), "w") as f:
                f.write(svg(24, 24, glyph, colour, None, glyph_size=14))
            written += 1
    for name, glyph in (("download", TRANSFER_MARKS["down"]), ("upload", TRANSFER_MARKS["up"])):
        with open(os.path.join(OUT, f"transfer_{name}.svg"), "w") as f:
            f.write(svg(12, 12, glyph, "#2C7BE5", None, glyph_size=10))
        written += 1
    # The empty transfer tabs: an arrow up (uploads), an arrow down (downloads), a tick (completed).
    for suffix, glyph in (("", "M34 42 48 28l14 14M48 29v26"), ("_down", "M34 42 48 56l14-14M48 55V29"),
                          ("_done", "M34 43l10 10 18-20")):
        with open(os.path.join(OUT, f"transfer_nodata{suffix}.svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="96" height="80" viewBox="0 0 96 80">'
                    '<rect x="8" y="14" width="80" height="56" rx="8" fill="#F2F5FA" stroke="#D5DCE6" stroke-width="2"/>'
                    f'<path d="{glyph}" fill="none" stroke="#9AA8BC" stroke-width="3" '
                    'stroke-linecap="round" stroke-linejoin="round"/></svg>\n')
        written += 1
    return written


def main():
    os.makedirs(OUT, exist_ok=True)
    written = 0
    for name, glyph in GLYPHS.items():
        base = f"toolbar_{name}"
        looks = {"": LOOKS[""]} if name == "icon_preview" else LOOKS
        for suffix, (colour, plate) in looks.items():
            with open(os.path.join(OUT, base + suffix + ".svg"), "w") as f:
                f.write(svg(36, 24, glyph, colour, plate))
            written += 1
    # The window close button: normal, hover ("2") and pressed ("3").
    close_looks = {"": ("#8A9099", None), "2": ("#FFFFFF", "#E5484D"), "3": ("#FFFFFF", "#B8363A")}
    for suffix, (colour, plate) in close_looks.items():
        with open(os.path.join(OUT, "menu_close" + suffix + ".svg"), "w") as f:
            f.write(svg(24, 24, CLOSE, colour, plate, glyph_size=16, plate_radius=11))
        written += 1
    # The dialog window's close button (12 x 12): normal, hover ("2") and pressed ("3"),
    # in the colours of the minimise and zoom buttons beside it (a grey one reads as
    # disabled); the cross shows under the pointer.
    dialog_close_looks = {"": (None, "#FF5F57"), "2": ("#780C08", "#FF5F57"), "3": ("#780C08", "#E0443E")}
    for suffix, (colour, plate) in dialog_close_looks.items():
        cross = ('' if colour is None else f'<path d="M4 4l4 4M8 4l-4 4" fill="none" stroke="{colour}" '
                 'stroke-width="1.4" stroke-linecap="round"/>')
        with open(os.path.join(OUT, "close" + suffix + ".svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="12" viewBox="0 0 12 12">'
                    f'<circle cx="6" cy="6" r="5.6" fill="{plate}" stroke="#E0443E" stroke-width="0.8"/>'
                    f'{cross}</svg>\n')
        written += 1
    # The item buttons of grid tiles and list rows (20 x 20).
    item_glyphs = {
        "star": GLYPHS["star"],
        "starComplete": GLYPHS["star"].replace('"/>', '" fill="currentColor"/>', 1),
        "share": GLYPHS["share"],
        "sync": GLYPHS["sync"],
        "downlaod": GLYPHS["download"],
        "move": GLYPHS["move"],
        "more": MORE,
    }
    for name, glyph in item_glyphs.items():
        for suffix, (colour, plate) in LOOKS.items():
            if name == "starComplete" and suffix in ("", "2"):
                colour = "#F5A623"
            with open(os.path.join(OUT, "list_" + name + suffix + ".svg"), "w") as f:
                f.write(svg(20, 20, glyph, colour, plate, glyph_size=14, plate_radius=4))
            written += 1
    # The pictures of an empty folder, a failed listing and a drive to sign in again.
    for name, (accent, mark) in NO_DATA.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="160" height="120" viewBox="0 0 160 120">'
                    '<path d="M30 34a6 6 0 0 1 6-6h26l10 10h52a6 6 0 0 1 6 6v50a6 6 0 0 1-6 6H36a6 6 0 0 1-6-6z" '
                    'fill="#EEF3FB" stroke="#C9D6EA" stroke-width="2"/>'
                    f'<circle cx="112" cy="86" r="18" fill="{accent}"/>'
                    f'<g fill="none" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round">{mark}</g></svg>\n')
        written += 1
    written += transfer_images()
    for name, glyph in SIDEBAR.items():
        for suffix, colour in SIDEBAR_LOOKS.items():
            with open(os.path.join(OUT, f"menu_{name}{suffix}.svg"), "w") as f:
                f.write(svg(36, 36, glyph, colour, None, glyph_size=20))
            written += 1
    for suffix, (colour, plate) in TOP_LOOKS.items():
        with open(os.path.join(OUT, "menu_top" + suffix + ".svg"), "w") as f:
            f.write(svg(30, 20, TOP, colour, plate, glyph_size=14, plate_radius=4))
        written += 1
    # The add-cloud entry's icon, the avatar stand-in and the avatar's corner mark.
    with open(os.path.join(OUT, "icloud_add2.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">'
                '<circle cx="15" cy="15" r="13.5" fill="none" stroke="#2C7BE5" stroke-width="1.6" '
                'stroke-dasharray="3 2.2"/><path d="M15 9.5v11M9.5 15h11" stroke="#2C7BE5" stroke-width="1.8" '
                'stroke-linecap="round"/></svg>\n')
    with open(os.path.join(OUT, "def_person.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">'
                '<circle cx="20" cy="20" r="20" fill="#C9D3E0"/><circle cx="20" cy="15.5" r="6.5" fill="#FFFFFF"/>'
                '<path d="M7.5 33a12.5 10 0 0 1 25 0A19.5 19.5 0 0 1 7.5 33z" fill="#FFFFFF"/></svg>\n')
    with open(os.path.join(OUT, "menu_personarrow.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="6" height="6" viewBox="0 0 6 6">'
                '<path d="M0.5 1.5h5L3 5z" fill="#5F6673"/></svg>\n')
    written += 3
    # The breadcrumb's separator (12 x 11) and the check mark of the sort pop-up (12 x 10).
    with open(os.path.join(OUT, "arrow_right.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="11" viewBox="0 0 12 11">'
                '<path d="M4.5 2 8 5.5 4.5 9" fill="none" stroke="#8A9099" stroke-width="1.5" '
                'stroke-linecap="round" stroke-linejoin="round"/></svg>\n')
    with open(os.path.join(OUT, "toolbar_selete.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="10" viewBox="0 0 12 10">'
                '<path d="M1.5 5.2 4.6 8.2 10.5 1.8" fill="none" stroke="#2C7BE5" stroke-width="1.8" '
                'stroke-linecap="round" stroke-linejoin="round"/></svg>\n')
    written += 2
    print(f"{written} images written to {os.path.relpath(OUT, ROOT)}", file=sys.stderr)


if __name__ == "__main__":
    main()
