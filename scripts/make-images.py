#!/usr/bin/env python3
"""Draws the client's own images as SVG files into src/resources/images/.

Run it again after changing a drawing; the output is committed so the build needs no Python.
Sizes are in points (one point = one logical pixel of the phone-shaped window).
"""
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "src" / "resources" / "images"

BLUE = "#3890d1"          # the navigation bar's tint (56, 144, 209)
BLUE_DARK = "#1f5f96"
BLUE_LIGHT = "#4ea8ec"     # selected tab items on the black bar
GREY = "#8e8e93"          # unselected tab items
FONT = "Noto Sans CJK SC, Noto Sans CJK, WenQuanYi Micro Hei, sans-serif"


def svg(width, height, body, view=None):
    view = view or f"0 0 {width} {height}"
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" viewBox="{view}">\n'
            f'{body}\n</svg>\n')


def car(x, y, scale, colour):
    """A side view of a hatchback, about 120 x 50 units at scale 1, wheels included."""
    return (f'<g transform="translate({x} {y}) scale({scale})" fill="{colour}">'
            # body and cabin
            '<path d="M6 34 Q4 26 14 24 L30 21 Q40 8 56 6 L80 6 Q92 6 102 20 L112 22 Q120 24 118 34 '
            'L118 38 Q118 40 116 40 L6 40 Q4 40 4 38 Z"/>'
            # windows cut out by drawing them in the background colour afterwards
            '</g>'
            f'<g transform="translate({x} {y}) scale({scale})">'
            '<path d="M38 21 Q46 11 58 10 L66 10 L66 21 Z" fill="#ffffff" fill-opacity="0.35"/>'
            '<path d="M70 10 L80 10 Q89 10 96 21 L70 21 Z" fill="#ffffff" fill-opacity="0.35"/>'
            f'<circle cx="30" cy="40" r="9" fill="{BLUE_DARK}" stroke="{colour}" stroke-width="4"/>'
            f'<circle cx="94" cy="40" r="9" fill="{BLUE_DARK}" stroke="{colour}" stroke-width="4"/>'
            '</g>')


def drop(cx, cy, size, colour, opacity):
    s = size
    return (f'<path d="M{cx} {cy - s} C{cx + s * 0.2} {cy - s * 0.55} {cx + s * 0.62} {cy - s * 0.1} '
            f'{cx + s * 0.62} {cy + s * 0.28} A{s * 0.62} {s * 0.62} 0 0 1 {cx - s * 0.62} {cy + s * 0.28} '
            f'C{cx - s * 0.62} {cy - s * 0.1} {cx - s * 0.2} {cy - s * 0.55} {cx} {cy - s} Z" '
            f'fill="{colour}" fill-opacity="{opacity}"/>')


def launch(width, height):
    """The launch picture: brand colour, a car under a few water drops, the name, the edition."""
    cx = width / 2
    top = height * 0.30
    body = [
        '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{BLUE_LIGHT}"/><stop offset="1" stop-color="{BLUE_DARK}"/>'
        '</linearGradient></defs>',
        f'<rect width="{width}" height="{height}" fill="url(#sky)"/>',
        # soft rings behind the car
        f'<circle cx="{cx}" cy="{top + 60}" r="170" fill="#ffffff" fill-opacity="0.06"/>',
        f'<circle cx="{cx}" cy="{top + 60}" r="120" fill="#ffffff" fill-opacity="0.08"/>',
        drop(cx - 70, top - 40, 26, "#ffffff", 0.85),
        drop(cx + 10, top - 70, 34, "#ffffff", 0.95),
        drop(cx + 80, top - 30, 20, "#ffffff", 0.75),
        car(cx - 150, top + 10, 2.5, "#ffffff"),
        # the road
        f'<rect x="{cx - 190}" y="{top + 136}" width="380" height="6" rx="3" fill="#ffffff" fill-opacity="0.5"/>',
        f'<text x="{cx}" y="{top + 250}" font-family="{FONT}" font-size="64" font-weight="bold" '
        f'fill="#ffffff" text-anchor="middle">珂梵汽车</text>',
        f'<text x="{cx}" y="{top + 310}" font-family="{FONT}" font-size="32" fill="#ffffff" '
        f'fill-opacity="0.85" text-anchor="middle" letter-spacing="8">商户版</text>',
        # the tagline stays clear of the spinner the launch screen puts near the bottom edge
        f'<text x="{cx}" y="{height - 230}" font-family="{FONT}" font-size="22" fill="#ffffff" '
        f'fill-opacity="0.6" text-anchor="middle">一站式汽车服务平台</text>',
    ]
    return svg(width, height, "\n".join(body))


# Tab items carry no title of their own: each picture holds an icon with its label. The bar moves
# every picture 6 right and 5 down, so the drawing sits around (22, 16) of its 56 x 41 box.
TAB_W, TAB_H = 56, 41
ICON_CX, ICON_TOP = 22, 1


def tab_icon(kind, colour):
    x0 = ICON_CX - 10
    y0 = ICON_TOP
    def line(width=1.8):
        return (f'fill="none" stroke="{colour}" stroke-width="{width}" stroke-linecap="round" '
                'stroke-linejoin="round"')
    stroke = line()
    if kind == "orders":       # a sheet with lines and a tick
        return (f'<rect x="{x0 + 3}" y="{y0 + 1}" width="14" height="19" rx="2" {stroke}/>'
                f'<path d="M{x0 + 6} {y0 + 6} h8 M{x0 + 6} {y0 + 10} h8 M{x0 + 6} {y0 + 14} h4" {stroke}/>')
    if kind == "statistics":   # three bars on a base line
        return (f'<path d="M{x0 + 1} {y0 + 20} h18" {stroke}/>'
                f'<rect x="{x0 + 3}" y="{y0 + 11}" width="3.5" height="8" fill="{colour}"/>'
                f'<rect x="{x0 + 8.3}" y="{y0 + 5}" width="3.5" height="14" fill="{colour}"/>'
                f'<rect x="{x0 + 13.6}" y="{y0 + 8}" width="3.5" height="11" fill="{colour}"/>')
    if kind == "code":         # a key pad: a frame with a three by two grid of keys
        keys = "".join(f'<rect x="{x0 + 4 + c * 4.5}" y="{y0 + 7 + r * 4.5}" width="3" height="3" '
                       f'rx="0.6" fill="{colour}"/>' for r in range(2) for c in range(3))
        return (f'<rect x="{x0 + 1}" y="{y0 + 2}" width="18" height="17" rx="2.5" {stroke}/>'
                f'<path d="M{x0 + 4} {y0 + 4.8} h12" {line(1.2)}/>' + keys)
    if kind == "scan":         # the corners of a finder frame and the scanning line
        c = 5
        return (f'<path d="M{x0 + 1} {y0 + 1 + c} v-{c} h{c} M{x0 + 19 - c} {y0 + 1} h{c} v{c} '
                f'M{x0 + 19} {y0 + 19 - c} v{c} h-{c} M{x0 + 1 + c} {y0 + 19} h-{c} v-{c}" {stroke}/>'
                f'<path d="M{x0 - 1} {y0 + 10} h22" {line(1.6)}/>')
    if kind == "settings":     # a gear: a thick dashed ring gives the teeth
        cx, cy = ICON_CX, y0 + 10
        return (f'<circle cx="{cx}" cy="{cy}" r="7.4" fill="none" stroke="{colour}" stroke-width="3.6" '
                f'stroke-dasharray="2.9 2.9"/>'
                f'<circle cx="{cx}" cy="{cy}" r="6" fill="none" stroke="{colour}" stroke-width="2"/>'
                f'<circle cx="{cx}" cy="{cy}" r="2.2" fill="{colour}"/>')
    raise ValueError(kind)


TABS = {  # picture number: (icon, label); the scan tab uses pair 4, code entry pair 3
    1: ("orders", "订单"),
    2: ("statistics", "统计"),
    3: ("code", "串码"),
    4: ("scan", "扫描"),
    5: ("settings", "设置"),
}


def tab(number, selected):
    kind, label = TABS[number]
    colour = BLUE_LIGHT if selected else GREY
    body = (tab_icon(kind, colour) +
            f'<text x="{ICON_CX}" y="{ICON_TOP + 33}" font-family="{FONT}" font-size="10" fill="{colour}" '
            f'text-anchor="middle">{label}</text>')
    return svg(TAB_W, TAB_H, body)


def back_button():
    return svg(22, 22, '<path d="M14 3.5 L6.5 11 L14 18.5" fill="none" stroke="#ffffff" stroke-width="2.6" '
                       'stroke-linecap="round" stroke-linejoin="round"/>')


def nav_background():
    return svg(320, 64, '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
                        f'<stop offset="0" stop-color="{BLUE_LIGHT}"/><stop offset="1" stop-color="{BLUE}"/>'
                        '</linearGradient></defs>'
                        '<rect width="320" height="64" fill="url(#g)"/>'
                        '<rect y="63" width="320" height="1" fill="#000000" fill-opacity="0.15"/>')


def checkbox(selected):
    if selected:
        return svg(18, 18, f'<rect x="1" y="1" width="16" height="16" rx="3.5" fill="{BLUE}"/>'
                           '<path d="M4.6 9.2 L7.7 12.2 L13.4 5.8" fill="none" stroke="#ffffff" '
                           'stroke-width="2" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(18, 18, '<rect x="1.5" y="1.5" width="15" height="15" rx="3.5" fill="#ffffff" '
                       'stroke="#a8a8ad" stroke-width="1.2"/>')


def login_background():
    """The white card behind the account and password fields, with their two small icons."""
    grey = "#a8a8ad"
    line = f'fill="none" stroke="{grey}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"'
    person = (f'<circle cx="20" cy="17" r="4.2" {line}/>'
              f'<path d="M12.5 30 Q12.5 23 20 23 Q27.5 23 27.5 30" {line}/>')
    lock = (f'<rect x="13" y="62" width="14" height="11" rx="2" {line}/>'
            f'<path d="M16 62 V58.5 Q16 54.5 20 54.5 Q24 54.5 24 58.5 V62" {line}/>'
            f'<circle cx="20" cy="67.5" r="1.4" fill="{grey}"/>')
    return svg(290, 88, '<rect x="0.5" y="0.5" width="289" height="87" rx="6" fill="#ffffff" '
                        'stroke="#d9d9de" stroke-width="1"/>'
                        '<rect x="40" y="43.5" width="250" height="1" fill="#e3e3e8"/>' + person + lock)


def filter_bar():
    """The bar of the order list's two filter buttons: white, a hairline below, a divider between."""
    return svg(320, 40, '<rect width="320" height="40" fill="#ffffff"/>'
                        '<rect y="39" width="320" height="1" fill="#dcdce0"/>'
                        '<rect x="159.5" y="10" width="1" height="20" fill="#dcdce0"/>')


def filter_arrow():
    """The small arrow beside a filter button's title: a list opens below."""
    return svg(10, 6, f'<path d="M0.8 0.8 L5 5 L9.2 0.8" fill="none" stroke="{GREY}" '
                      'stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>')


def account_header():
    """The strip behind a customer's balance: the brand blue fading to a lighter one, a coin."""
    return svg(320, 40, '<defs><linearGradient id="bg" x1="0" y1="0" x2="1" y2="0">'
                        f'<stop offset="0" stop-color="#eaf3fb"/><stop offset="1" stop-color="#ffffff"/>'
                        '</linearGradient></defs>'
                        '<rect width="320" height="40" fill="url(#bg)"/>'
                        '<rect y="39" width="320" height="1" fill="#dcdce0"/>'
                        f'<circle cx="18" cy="20" r="8" fill="none" stroke="{BLUE}" stroke-width="1.6"/>'
                        f'<path d="M15 17 L18 20.5 L21 17 M18 20.5 V25 M15.5 21.5 H20.5" fill="none" '
                        f'stroke="{BLUE}" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>')


def section_header(label, colour):
    """The heading of a group of service tiles: a coloured tag with the car size."""
    return svg(320, 45, f'<rect x="5" y="12" width="4" height="21" rx="2" fill="{colour}"/>'
                        f'<text x="16" y="28.5" font-family="{FONT}" font-size="15" font-weight="bold" '
                        f'fill="#333333">{label}</text>'
                        '<rect x="5" y="44" width="310" height="1" fill="#e3e3e8"/>')


def tile_placeholder():
    """What a service tile shows until its picture arrives: a pale card with a car outline."""
    return svg(300, 240, '<rect width="300" height="240" fill="#eef1f5"/>'
                         '<rect y="180" width="300" height="60" fill="#ffffff"/>'
                         + car(90, 60, 1.0, "#c9d3de"))


def used_up_stamp():
    """Laid over a service tile the customer has no more of: a grey veil and a tilted stamp."""
    return svg(300, 240, '<rect width="300" height="240" fill="#ffffff" fill-opacity="0.55"/>'
                         '<g transform="rotate(-18 150 95)">'
                         '<rect x="85" y="68" width="130" height="54" rx="8" fill="none" stroke="#dc4437" stroke-width="4"/>'
                         f'<text x="150" y="106" text-anchor="middle" font-family="{FONT}" font-size="28" '
                         'font-weight="bold" fill="#dc4437">已用完</text></g>')


def settings_icon(glyph, colour):
    """A settings row's icon: a white drawing on a small rounded square of the row's colour."""
    line = 'fill="none" stroke="#ffffff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"'
    return svg(24, 24, f'<rect width="24" height="24" rx="5.5" fill="{colour}"/>' + glyph.format(line=line))


SETTINGS_ICONS = {  # "SetUpCell_" + section and row: the shop's QR code, the redemption journal, feedback,
                  # about, password, sign out
    "00": ('<rect x="5" y="5" width="5.5" height="5.5" rx="1" {line}/>'
           '<rect x="13.5" y="5" width="5.5" height="5.5" rx="1" {line}/>'
           '<rect x="5" y="13.5" width="5.5" height="5.5" rx="1" {line}/>'
           '<rect x="14" y="14" width="2" height="2" fill="#ffffff"/>'
           '<rect x="17" y="17" width="2" height="2" fill="#ffffff"/>'
           '<rect x="17" y="14" width="2" height="2" fill="#ffffff"/>', BLUE),
    "01": ('<rect x="6" y="4.5" width="12" height="15" rx="1.6" {line}/>'
           '<path d="M9 9 H15 M9 12.2 H15 M9 15.4 H12.5" {line}/>', "#0f9d8f"),
    "10": ('<path d="M5 6.5 Q5 5 6.5 5 H17.5 Q19 5 19 6.5 V14 Q19 15.5 17.5 15.5 H11 L7.5 18.8 V15.5 H6.5 '
           'Q5 15.5 5 14 Z" {line}/><path d="M8.5 9 H15.5 M8.5 12 H13" {line}/>', "#f0821e"),
    "11": ('<circle cx="12" cy="12" r="7" {line}/><path d="M12 11 V16" {line}/>'
           '<circle cx="12" cy="8.2" r="1.1" fill="#ffffff"/>', "#34a853"),
    "20": ('<rect x="6.5" y="11" width="11" height="8" rx="1.6" {line}/>'
           '<path d="M9 11 V8.5 Q9 5.5 12 5.5 Q15 5.5 15 8.5 V11" {line}/>'
           '<circle cx="12" cy="15" r="1.2" fill="#ffffff"/>', "#8e5bd1"),
    "21": ('<path d="M8.6 7.8 A6.2 6.2 0 1 0 15.4 7.8" {line}/><path d="M12 5 V12" {line}/>', "#dc4437"),
}


def password_background():
    """The white card behind the three password fields: a lock before each, hairlines between."""
    grey = "#a8a8ad"
    line = f'fill="none" stroke="{grey}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"'
    locks = "".join(f'<rect x="13" y="{y + 18}" width="14" height="11" rx="2" {line}/>'
                    f'<path d="M16 {y + 18} V{y + 14.5} Q16 {y + 10.5} 20 {y + 10.5} Q24 {y + 10.5} 24 {y + 14.5} '
                    f'V{y + 18}" {line}/><circle cx="20" cy="{y + 23.5}" r="1.4" fill="{grey}"/>'
                    for y in (0, 44, 88))
    return svg(290, 132, '<rect x="0.5" y="0.5" width="289" height="131" rx="6" fill="#ffffff" '
                         'stroke="#d9d9de" stroke-width="1"/>'
                         '<rect x="40" y="43.5" width="250" height="1" fill="#e3e3e8"/>'
                         '<rect x="40" y="87.5" width="250" height="1" fill="#e3e3e8"/>' + locks)


def about_background(width, height):
    """Behind the about page: a pale wash of the brand blue, a road and a car at the foot."""
    return svg(width, height, '<defs><linearGradient id="wash" x1="0" y1="0" x2="0" y2="1">'
                              '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e4f0fa"/>'
                              '</linearGradient></defs>'
                              f'<rect width="{width}" height="{height}" fill="url(#wash)"/>'
                              f'<rect y="{height - 22}" width="{width}" height="3" fill="{BLUE}" fill-opacity="0.12"/>'
                              + car(width - 150, height - 78, 1.1, "#d3e4f3"))


def app_icon():
    """The program's icon: the launch picture's car and drop on a rounded square of the brand blue."""
    return svg(120, 120, '<defs><linearGradient id="icon" x1="0" y1="0" x2="0" y2="1">'
                         f'<stop offset="0" stop-color="{BLUE_LIGHT}"/><stop offset="1" stop-color="{BLUE_DARK}"/>'
                         '</linearGradient></defs>'
                         '<rect width="120" height="120" rx="26" fill="url(#icon)"/>'
                         + drop(60, 34, 20, "#ffffff", 0.95)
                         + car(22, 58, 0.63, "#ffffff"))


def scan_overlay(height):
    """Darkens the camera picture around the scanning window and marks the window's corners."""
    x0, y0, x1, y1 = 40, 55, 280, 312
    shade = (f'<path fill-rule="evenodd" fill="#000000" fill-opacity="0.45" '
             f'd="M0 0 H320 V{height} H0 Z M{x0} {y0} V{y1} H{x1} V{y0} Z"/>')
    corner = f'fill="none" stroke="{BLUE_LIGHT}" stroke-width="4" stroke-linecap="square"'
    corners = (f'<path {corner} d="M{x0} {y0 + 22} V{y0} H{x0 + 22}"/>'
               f'<path {corner} d="M{x1 - 22} {y0} H{x1} V{y0 + 22}"/>'
               f'<path {corner} d="M{x0} {y1 - 22} V{y1} H{x0 + 22}"/>'
               f'<path {corner} d="M{x1 - 22} {y1} H{x1} V{y1 - 22}"/>')
    frame = f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="none" stroke="#ffffff" stroke-opacity="0.5"/>'
    hint = (f'<text x="160" y="{y1 + 34}" text-anchor="middle" font-family="{FONT}" font-size="14" '
            'fill="#ffffff">将二维码放入框内，即可自动扫描</text>')
    return svg(320, height, shade + frame + corners + hint)


def scanning_line():
    """The line that sweeps the scanning window: bright in the middle, fading to both ends."""
    return svg(200, 13, '<defs><linearGradient id="l" x1="0" y1="0" x2="1" y2="0">'
                        f'<stop offset="0" stop-color="{BLUE_LIGHT}" stop-opacity="0"/>'
                        f'<stop offset="0.5" stop-color="{BLUE_LIGHT}" stop-opacity="1"/>'
                        f'<stop offset="1" stop-color="{BLUE_LIGHT}" stop-opacity="0"/></linearGradient>'
                        '<radialGradient id="g" cx="0.5" cy="0.5" r="0.5">'
                        f'<stop offset="0" stop-color="{BLUE_LIGHT}" stop-opacity="0.35"/>'
                        f'<stop offset="1" stop-color="{BLUE_LIGHT}" stop-opacity="0"/></radialGradient></defs>'
                        '<ellipse cx="100" cy="6.5" rx="100" ry="6.5" fill="url(#g)"/>'
                        '<rect x="0" y="5.5" width="200" height="2" fill="url(#l)"/>')


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    images = {
        "640_1136": launch(640, 1136),
        "640_960": launch(640, 960),
        "NavbackBtn": back_button(),
        "NavBackgroundImage_iOS6": nav_background(),
        "checkbox": checkbox(False),
        "checkbox_selected": checkbox(True),
        "login_backgroundimage": login_background(),
        "navbackgroundBtn": filter_bar(),
        "APP 首页小部件-03": filter_arrow(),
        "accountBG": account_header(),
        "Consume_Small_Car": section_header("小型车", BLUE),
        "Consume_Big_Car": section_header("大型车", "#f0821e"),
        "Consume_Other": section_header("其他服务", GREY),
        "Consume_XC": tile_placeholder(),
        "Consume_No_Source_A": used_up_stamp(),
        "TwoDimensionalBack": scan_overlay(568 - 64 - 49),
        "TwoDimensionalViewBackiPhone4": scan_overlay(480 - 64 - 49),
        "Scanningline": scanning_line(),
    }
    for number in TABS:
        images[f"tabbar_{number}_1"] = tab(number, False)
        images[f"tabbar_{number}_2"] = tab(number, True)
    for place, (glyph, colour) in SETTINGS_ICONS.items():
        images[f"SetUpCell_{place}"] = settings_icon(glyph, colour)
    images["password_backgroundimage"] = password_background()
    images["aboutBackgroundImage_iPhone5"] = about_background(320, 504)
    images["aboutBackgroundImage_iPhone4"] = about_background(320, 416)
    images["120Icon"] = app_icon()
    for name, text in images.items():
        (OUT / f"{name}.svg").write_text(text, encoding="utf-8")
    print(f"wrote {len(images)} images to {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
