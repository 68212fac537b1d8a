#!/usr/bin/env python3
"""Draws the program's own icon set into src/res/icons: one 16-pixel SVG per
icon name, built from a few shapes drawn here (a page, a folder, an envelope,
arrows, people, ...). The program asks the desktop's icon theme first and takes
these where the theme has no icon of the name, so every name the program asks
for has a file here. The build compiles them (icons.qrc) into the program. Run it after changing a picture or adding a name, and
commit what it writes."""
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "src/res/icons"

INK = "#3a3a3a"
PAPER = "#ffffff"
BLUE = "#2f6fc4"
LIGHTBLUE = "#cfe0f6"
GREEN = "#2f9a45"
RED = "#d23a2a"
ORANGE = "#e8911c"
YELLOW = "#f2c94c"
PURPLE = "#8a4fbf"
GREY = "#8c8c8c"
TEAL = "#1f9aa0"
BROWN = "#a0703c"


# ---- shapes: each returns SVG elements on a 16 by 16 grid ----

def page(fill=PAPER, lines=True, ink=INK):
    out = (f'<path d="M3.5 1.5h6l3 3v10h-9z" fill="{fill}" stroke="{ink}"/>'
           f'<path d="M9.5 1.5v3h3" fill="none" stroke="{ink}"/>')
    if lines:
        out += ''.join(f'<path d="M5 {y}h6" stroke="{GREY}"/>' for y in (7.5, 9.5, 11.5))
    return out


def folder(fill=YELLOW, open_=False):
    if open_:
        return (f'<path d="M1.5 3.5h4l1 1.5h6v2" fill="{fill}" stroke="{INK}"/>'
                f'<path d="M1.5 13.5l2-6.5h11.5l-2 6.5z" fill="{fill}" stroke="{INK}"/>'
                f'<path d="M1.5 3.5v10" stroke="{INK}"/>')
    return (f'<path d="M1.5 3.5h4.5l1 1.5h7.5v8.5h-13z" fill="{fill}" stroke="{INK}"/>'
            f'<path d="M1.5 6.5h13" stroke="{INK}" opacity="0.5"/>')


def envelope(fill=PAPER, ink=INK):
    return (f'<rect x="1.5" y="3.5" width="13" height="9" fill="{fill}" stroke="{ink}"/>'
            f'<path d="M1.5 3.5l6.5 5.5 6.5-5.5" fill="none" stroke="{ink}"/>')


def bubble(fill=LIGHTBLUE):
    return f'<path d="M2.5 2.5h11v8h-6l-3 3v-3h-2z" fill="{fill}" stroke="{INK}" stroke-linejoin="round"/>'


def bubbles():
    return (f'<path d="M1.5 1.5h8v5.5h-4l-2 2v-2h-2z" fill="{PAPER}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M6.5 7.5h8v5h-2v2l-2-2h-4z" fill="{LIGHTBLUE}" stroke="{INK}" stroke-linejoin="round"/>')


def person(x=8, colour=BLUE, scale=1.0):
    r = 2.2 * scale
    return (f'<circle cx="{x}" cy="{5.5 * scale + (1 - scale) * 8}" r="{r}" fill="{colour}"/>'
            f'<path d="M{x - 4 * scale} {14.5}c0-{4 * scale} {8 * scale}-{4 * scale} {8 * scale} 0z" fill="{colour}"/>')


def people():
    return person(5.5, GREY, 0.8) + person(10.5, BLUE, 0.8)


def book(colour=BROWN):
    return (f'<path d="M3.5 1.5h9v13h-9a1.5 1.5 0 0 1 0-3h9" fill="{colour}" stroke="{INK}"/>'
            f'<path d="M3.5 1.5v11" stroke="{INK}"/><rect x="5.5" y="3.5" width="5" height="2" fill="{PAPER}"/>')


def books():
    return (f'<rect x="1.5" y="3.5" width="3" height="11" fill="{RED}" stroke="{INK}"/>'
            f'<rect x="4.5" y="2.5" width="3" height="12" fill="{BLUE}" stroke="{INK}"/>'
            f'<rect x="7.5" y="4.5" width="3" height="10" fill="{GREEN}" stroke="{INK}"/>'
            f'<path d="M10.5 5.5l3-1 2 10-3 .5z" fill="{ORANGE}" stroke="{INK}"/>')


def board():
    return (f'<rect x="1.5" y="2.5" width="13" height="9" fill="{BROWN}" stroke="{INK}"/>'
            f'<rect x="3" y="4" width="4" height="3" fill="{PAPER}"/><rect x="8.5" y="4.5" width="4.5" height="5" fill="{YELLOW}"/>'
            f'<path d="M4 11.5v3M12 11.5v3" stroke="{INK}"/>')


def megaphone():
    return (f'<path d="M2.5 6.5h3l6-4v11l-6-4h-3z" fill="{ORANGE}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M4.5 9.5l1 4h2l-1-4" fill="{PAPER}" stroke="{INK}"/><path d="M13.5 6v4" stroke="{INK}"/>')


def house(colour=RED):
    return (f'<path d="M1.5 8l6.5-6 6.5 6" fill="none" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M3.5 7v7.5h9v-7.5" fill="{PAPER}" stroke="{INK}"/><rect x="6.5" y="10" width="3" height="4.5" fill="{colour}"/>')


def garden():
    return (f'<path d="M1.5 14.5h13" stroke="{GREEN}" stroke-width="2"/>'
            f'<path d="M3.5 13.5v-6h9v6" fill="{LIGHTBLUE}" stroke="{INK}"/><path d="M2 8l6-5 6 5" fill="{GREEN}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<rect x="7" y="10" width="2" height="3.5" fill="{BROWN}"/>')


def globe():
    return (f'<circle cx="8" cy="8" r="6.5" fill="{LIGHTBLUE}" stroke="{BLUE}"/>'
            f'<ellipse cx="8" cy="8" rx="2.7" ry="6.5" fill="none" stroke="{BLUE}"/>'
            f'<path d="M1.5 8h13M2.7 4.5h10.6M2.7 11.5h10.6" stroke="{BLUE}"/>')


def terminal():
    return (f'<rect x="1.5" y="2.5" width="13" height="10" rx="1" fill="#202020" stroke="{INK}"/>'
            f'<path d="M4 5.5l2.5 2-2.5 2M7.5 10h4" fill="none" stroke="#7fe07f"/><path d="M5.5 14.5h5" stroke="{INK}"/>')


def listing(colour=INK):
    return (f'<rect x="1.5" y="1.5" width="13" height="13" fill="{PAPER}" stroke="{INK}"/>'
            + ''.join(f'<rect x="3" y="{y}" width="2" height="2" fill="{c}"/><path d="M6.5 {y + 1}h6" stroke="{colour}"/>'
                      for y, c in ((3.5, BLUE), (7, GREEN), (10.5, RED))))


def clock():
    return f'<circle cx="8" cy="8" r="6.5" fill="{PAPER}" stroke="{INK}"/><path d="M8 4v4.5l3 1.5" fill="none" stroke="{INK}"/>'


def trash():
    return (f'<path d="M3.5 4.5h9l-1 10h-7z" fill="{GREY}" stroke="{INK}"/><path d="M2 3.5h12M6 3.5v-2h4v2" fill="none" stroke="{INK}"/>'
            f'<path d="M6.5 6.5v6M9.5 6.5v6" stroke="{PAPER}"/>')


def scissors():
    return (f'<circle cx="4.5" cy="12" r="2" fill="none" stroke="{INK}" stroke-width="1.2"/>'
            f'<circle cx="11.5" cy="12" r="2" fill="none" stroke="{INK}" stroke-width="1.2"/>'
            f'<path d="M5.8 10.5l6-9M10.2 10.5l-6-9" stroke="{GREY}" stroke-width="1.3"/>')


def copies():
    return (f'<rect x="1.5" y="1.5" width="8" height="10" fill="{PAPER}" stroke="{INK}"/>'
            f'<rect x="6.5" y="4.5" width="8" height="10" fill="{PAPER}" stroke="{INK}"/><path d="M8.5 8h4M8.5 10h4M8.5 12h4" stroke="{GREY}"/>')


def clipboard():
    return (f'<rect x="2.5" y="2.5" width="11" height="12" rx="1" fill="{BROWN}" stroke="{INK}"/>'
            f'<rect x="4.5" y="4.5" width="7" height="8.5" fill="{PAPER}"/><rect x="5.5" y="1.5" width="5" height="2.5" fill="{GREY}" stroke="{INK}"/>')


def curved_arrow(back=True, colour=BLUE):
    if back:
        return (f'<path d="M4 6.5h6a3.5 3.5 0 0 1 0 7h-4" fill="none" stroke="{colour}" stroke-width="2"/>'
                f'<path d="M1 6.5l4-4v8z" fill="{colour}"/>')
    return (f'<path d="M12 6.5h-6a3.5 3.5 0 0 0 0 7h4" fill="none" stroke="{colour}" stroke-width="2"/>'
            f'<path d="M15 6.5l-4-4v8z" fill="{colour}"/>')


def arrow(direction, colour=BLUE):
    shapes = {
        "left": "M1.5 8l6-6v4h7v4h-7v4z",
        "right": "M14.5 8l-6-6v4h-7v4h7v4z",
        "up": "M8 1.5l6 6h-4v7h-4v-7h-4z",
        "down": "M8 14.5l6-6h-4v-7h-4v7h-4z",
    }
    return f'<path d="{shapes[direction]}" fill="{colour}" stroke="{INK}" stroke-width="0.7" stroke-linejoin="round"/>'


def small_arrow(direction, colour=BLUE, x=0, y=0):
    shapes = {
        "left": "M0 3.5l3.5-3.5v2h3.5v3h-3.5v2z",
        "right": "M7 3.5l-3.5-3.5v2h-3.5v3h3.5v2z",
        "up": "M3.5 0l3.5 3.5h-2v3.5h-3v-3.5h-2z",
        "down": "M3.5 7l3.5-3.5h-2v-3.5h-3v3.5h-2z",
    }
    return (f'<path transform="translate({x} {y})" d="{shapes[direction]}" fill="{colour}" stroke="{PAPER}" '
            f'stroke-width="0.6" stroke-linejoin="round"/>')


def magnifier(colour=INK):
    return (f'<circle cx="6.5" cy="6.5" r="4.5" fill="{LIGHTBLUE}" stroke="{colour}" stroke-width="1.5"/>'
            f'<path d="M10 10l4.5 4.5" stroke="{colour}" stroke-width="2.2" stroke-linecap="round"/>')


def printer():
    return (f'<rect x="4.5" y="1.5" width="7" height="4" fill="{PAPER}" stroke="{INK}"/>'
            f'<rect x="1.5" y="5.5" width="13" height="6" rx="1" fill="{GREY}" stroke="{INK}"/>'
            f'<rect x="4.5" y="9.5" width="7" height="5" fill="{PAPER}" stroke="{INK}"/><circle cx="12.5" cy="7.5" r="0.8" fill="{GREEN}"/>')


def floppy():
    return (f'<path d="M1.5 1.5h11l2 2v11h-13z" fill="{BLUE}" stroke="{INK}"/>'
            f'<rect x="4" y="1.5" width="7" height="4.5" fill="{PAPER}"/><rect x="3.5" y="9" width="9" height="5.5" fill="{PAPER}"/>')


def gear(colour=GREY):
    teeth = ''.join(f'<rect x="7" y="0.8" width="2" height="3" fill="{colour}" transform="rotate({a} 8 8)"/>'
                    for a in range(0, 360, 45))
    return teeth + f'<circle cx="8" cy="8" r="5" fill="{colour}"/><circle cx="8" cy="8" r="2" fill="{PAPER}"/>'


def plug(colour=INK):
    return (f'<path d="M5.5 1.5v3M10.5 1.5v3" stroke="{colour}" stroke-width="1.5"/>'
            f'<path d="M3.5 4.5h9v3a4.5 4.5 0 0 1-9 0z" fill="{GREY}" stroke="{colour}"/><path d="M8 12v3" stroke="{colour}" stroke-width="1.5"/>')


def play(colour=GREEN):
    return f'<path d="M3.5 1.5l10 6.5-10 6.5z" fill="{colour}" stroke="{INK}" stroke-linejoin="round"/>'


def stop(colour=RED):
    return f'<rect x="2.5" y="2.5" width="11" height="11" rx="1.5" fill="{colour}" stroke="{INK}"/>'


def tick(colour=GREEN):
    return f'<path d="M2.5 8.5l3.5 3.5 7.5-8" fill="none" stroke="{colour}" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>'


def cross(colour=RED):
    return f'<path d="M3.5 3.5l9 9M12.5 3.5l-9 9" stroke="{colour}" stroke-width="2.2" stroke-linecap="round"/>'


def lightning(colour=ORANGE):
    return f'<path d="M9.5 1l-6 8h4l-1.5 6 6.5-8.5h-4z" fill="{colour}" stroke="{INK}" stroke-width="0.7" stroke-linejoin="round"/>'


def star(colour=YELLOW, x=8, y=8, r=6.5):
    import math
    pts = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append(f"{x + rr * math.cos(a):.2f},{y - rr * math.sin(a):.2f}")
    return f'<polygon points="{" ".join(pts)}" fill="{colour}" stroke="{INK}" stroke-width="0.7" stroke-linejoin="round"/>'


def flag(colour=RED):
    return f'<path d="M3.5 14.5v-13" stroke="{INK}"/><path d="M3.5 2h9l-2 3 2 3h-9z" fill="{colour}" stroke="{INK}" stroke-linejoin="round"/>'


def pen(colour=ORANGE):
    return (f'<path d="M11 1.5l3.5 3.5-8.5 8.5-4.5 1 1-4.5z" fill="{colour}" stroke="{INK}" stroke-linejoin="round"/>'
            f'<path d="M9.5 3l3.5 3.5" stroke="{INK}"/>')


def paperclip(colour=INK):
    return f'<path d="M10.5 4.5v7a2.5 2.5 0 0 1-5 0v-8a1.5 1.5 0 0 1 3 0v7" fill="none" stroke="{colour}" stroke-width="1.3" stroke-linecap="round"/>'


def funnel(colour=TEAL):
    return f'<path d="M1.5 2.5h13l-5 6v5l-3 1.5v-6.5z" fill="{colour}" stroke="{INK}" stroke-linejoin="round"/>'


def eye():
    return (f'<path d="M1 8c3-5 11-5 14 0-3 5-11 5-14 0z" fill="{PAPER}" stroke="{INK}"/>'
            f'<circle cx="8" cy="8" r="2.5" fill="{BLUE}"/>')


def tree():
    return (f'<path d="M3.5 3v9.5h4M3.5 7.5h4" fill="none" stroke="{INK}"/>'
            f'<rect x="1.5" y="1" width="4" height="3" fill="{YELLOW}" stroke="{INK}"/>'
            f'<rect x="7.5" y="6" width="7" height="3" fill="{PAPER}" stroke="{INK}"/><rect x="7.5" y="11" width="7" height="3" fill="{PAPER}" stroke="{INK}"/>')


def sort_lines(reverse=False):
    widths = (4, 7, 10) if not reverse else (10, 7, 4)
    return (''.join(f'<path d="M1.5 {y}h{w}" stroke="{INK}" stroke-width="1.5"/>' for y, w in zip((3.5, 8, 12.5), widths))
            + f'<path d="M13 2v11" stroke="{BLUE}" stroke-width="1.5"/><path d="M10.5 11l2.5 3.5 2.5-3.5z" fill="{BLUE}"/>')


def letter(text, colour=INK, size=9, x=8, y=12.5, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans, sans-serif" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="middle" fill="{colour}">{text}</text>')


def badge(text, colour):
    return (f'<circle cx="11.5" cy="11.5" r="4" fill="{colour}" stroke="{PAPER}"/>'
            + letter(text, PAPER, 6.5, 11.5, 13.8))


def disc(colour, x=11.5, y=11.5, r=3.5):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{colour}" stroke="{PAPER}"/>'


def dot(colour, x=12.5, y=3.5, r=2.5):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{colour}" stroke="{PAPER}" stroke-width="0.8"/>'


def lock():
    return (f'<path d="M5 7.5v-2.5a3 3 0 0 1 6 0v2.5" fill="none" stroke="{INK}" stroke-width="1.5"/>'
            f'<rect x="3.5" y="7.5" width="9" height="7" rx="1" fill="{YELLOW}" stroke="{INK}"/>')


def link_arrow():
    return (f'<rect x="0.5" y="8.5" width="7" height="7" fill="{PAPER}" stroke="{INK}"/>'
            f'<path d="M2 14c0-3 1.5-4 4-4" fill="none" stroke="{BLUE}" stroke-width="1.3"/><path d="M5 8l3 2-3 2z" fill="{BLUE}"/>')


def receipt():
    return (f'<path d="M3.5 1.5h9v13l-1.5-1-1.5 1-1.5-1-1.5 1-1.5-1-1.5 1z" fill="{PAPER}" stroke="{INK}" stroke-linejoin="round"/>'
            + letter("¥", GREEN, 8, 8, 10.5))


def calendar():
    return (f'<rect x="1.5" y="2.5" width="13" height="12" fill="{PAPER}" stroke="{INK}"/>'
            f'<rect x="1.5" y="2.5" width="13" height="3" fill="{RED}" stroke="{INK}"/>'
            + ''.join(f'<rect x="{x}" y="{y}" width="2" height="2" fill="{GREY}"/>' for x in (3.5, 7, 10.5) for y in (7.5, 11)))


def scrap():
    return (f'<path d="M2.5 3.5h8l3 3v8h-11z" fill="{PAPER}" stroke="{INK}" transform="rotate(-8 8 8)"/>'
            f'<path d="M4.5 7.5h6M4.5 9.5h6M4.5 11.5h4" stroke="{GREY}" transform="rotate(-8 8 8)"/>'
            f'<path d="M6 1.5v4" stroke="{RED}" stroke-width="2"/>')


def wrench():
    return (f'<path d="M10.5 1.5a3.5 3.5 0 0 0-3.2 4.8l-5.8 5.8 2.4 2.4 5.8-5.8a3.5 3.5 0 0 0 4.8-3.2l-2 2-2-.5-.5-2z" '
            f'fill="{GREY}" stroke="{INK}" stroke-linejoin="round"/>')


def question():
    return f'<circle cx="8" cy="8" r="6.5" fill="{BLUE}"/>' + letter("?", PAPER, 11, 8, 12)


def info():
    return f'<circle cx="8" cy="8" r="6.5" fill="{BLUE}"/>' + letter("i", PAPER, 10, 8, 12)


def warning():
    return f'<path d="M8 1.5l7 12.5h-14z" fill="{YELLOW}" stroke="{INK}" stroke-linejoin="round"/>' + letter("!", INK, 9, 8, 12.8)


def error():
    return f'<circle cx="8" cy="8" r="6.5" fill="{RED}"/><path d="M5 5l6 6M11 5l-6 6" stroke="{PAPER}" stroke-width="2"/>'


def plus(colour=GREEN):
    return f'<path d="M8 2v12M2 8h12" stroke="{colour}" stroke-width="3"/>'


def minus(colour=RED):
    return f'<path d="M2 8h12" stroke="{colour}" stroke-width="3"/>'


def zoom():
    return magnifier() + f'<path d="M4.5 6.5h4M6.5 4.5v4" stroke="{INK}" stroke-width="1.2"/>'


def binary():
    return envelope(PAPER) + letter("01", BLUE, 6, 8, 11.5)


def record():
    return f'<circle cx="8" cy="8" r="5.5" fill="{RED}" stroke="{INK}"/>'


def shelf():
    return f'<rect x="1.5" y="12.5" width="13" height="2" fill="{BROWN}" stroke="{INK}"/>' + books()


def key():
    return (f'<circle cx="5" cy="8" r="3.5" fill="{YELLOW}" stroke="{INK}"/><circle cx="4.3" cy="8" r="1" fill="{PAPER}"/>'
            f'<path d="M8.5 8h6M12.5 8v3M14.5 8v2" stroke="{INK}" stroke-width="1.5"/>')


def hourglass():
    return (f'<path d="M3.5 1.5h9M3.5 14.5h9M4.5 1.5c0 5 7 5 7 13M11.5 1.5c0 5-7 5-7 13" fill="none" stroke="{INK}"/>'
            f'<path d="M6 13.5h4l-2-3z" fill="{ORANGE}"/>')


def number_sign():
    return letter("#", INK, 12, 8, 13)


# ---- the icon names and their pictures ----

ICONS = {
    # freedesktop names: the theme's icon where it has one
    "document-open": folder(YELLOW, True) + small_arrow("up", GREEN, 9, 1),
    "document-save": floppy(),
    "document-save-all": floppy() + badge("+", GREEN),
    "document-print": printer(),
    "document-properties": page() + badge("i", BLUE),
    "document-import": page() + small_arrow("right", GREEN, 0, 8),
    "document-export": page() + small_arrow("right", BLUE, 9, 8),
    "edit-cut": scissors(),
    "edit-copy": copies(),
    "edit-paste": clipboard(),
    "edit-undo": curved_arrow(True),
    "edit-redo": curved_arrow(False),
    "edit-find": magnifier(),
    "edit-delete": trash(),
    "edit-clear": magnifier(GREY) + cross(RED).replace('stroke-width="2.2"', 'stroke-width="1.6"'),
    "edit-select-all": listing(BLUE),
    "go-previous": arrow("left"),
    "go-next": arrow("right"),
    "go-up": arrow("up"),
    "go-down": arrow("down"),
    "go-home": house(),
    "go-first": arrow("up", GREEN),
    "go-last": arrow("down", GREEN),
    "user-trash": trash(),
    "mail-message-new": envelope() + badge("+", GREEN),
    "mail-reply-sender": envelope() + small_arrow("left", BLUE, 8, 8),
    "mail-forward": envelope() + small_arrow("right", BLUE, 8, 8),
    "mail-send": envelope() + small_arrow("right", GREEN, 8, 8),
    "mail-attachment": paperclip(),
    "mail-unread": envelope(YELLOW),
    "mail-read": envelope(PAPER),
    "mail-mark-important": flag(RED),
    "view-sort-ascending": sort_lines(),
    "view-sort-descending": sort_lines(True),
    "view-list-tree": tree(),
    "view-refresh": curved_arrow(False, GREEN),
    "zoom-in": zoom(),
    "help-contents": question(),
    "help-about": info(),
    "dialog-information": info(),
    "dialog-warning": warning(),
    "dialog-error": error(),
    "list-add": plus(),
    "list-remove": minus(),
    "preferences-system": gear(),
    "preferences-other": gear(TEAL),
    "utilities-terminal": terminal(),
    "x-office-address-book": book(BLUE),
    "contact-new": person() + badge("+", GREEN),
    "network-connect": plug(),
    "network-disconnect": plug() + cross(RED),
    "media-playback-start": play(),
    "media-playback-stop": stop(),
    "media-record": record(),
    "folder": folder(),
    "folder-open": folder(YELLOW, True),
    "text-x-generic": page(),
    "system-search": magnifier(BLUE),
    "window-new": listing() + badge("+", GREEN),
    "window-close": listing() + badge("×", RED),
    "appointment-new": calendar(),
    "emblem-important": star(RED),
    "emblem-favorite": star(YELLOW),
    "emblem-symbolic-link": link_arrow(),

    # the program's own things
    "velumin-patrol": globe() + small_arrow("right", GREEN, 9, 9),
    "velumin-patrol-confirm": globe() + tick(GREEN).replace('M2.5 8.5l3.5 3.5 7.5-8', 'M8 12l2.5 2.5 5-5.5'),
    "velumin-patrol-stop": globe() + disc(RED),
    "velumin-stay-online": plug(GREEN) + dot(GREEN, 12.5, 12.5),
    "velumin-forum-list": listing() + dot(BLUE, 12.5, 12.5),
    "velumin-run-all": play() + letter("*", PAPER, 8, 7.5, 11.5),
    "velumin-run-d": play() + letter("D", PAPER, 6.5, 7, 10.5),
    "velumin-run-c": play() + letter("C", PAPER, 6.5, 7, 10.5),
    "velumin-run-b": play() + letter("B", PAPER, 6.5, 7, 10.5),
    "velumin-run-a": play() + letter("A", PAPER, 6.5, 7, 10.5),
    "velumin-login": key(),
    "velumin-break": lightning(),
    "velumin-log-record": page() + disc(RED),
    "velumin-browser": tree(),
    "velumin-browser-new": tree() + badge("+", GREEN),
    "velumin-event-log": listing(),
    "velumin-quote-copy": copies() + letter("&gt;", BLUE, 7, 4.5, 9),
    "velumin-find-previous": magnifier() + small_arrow("left", BLUE, 8, 9),
    "velumin-find-next": magnifier() + small_arrow("right", BLUE, 8, 9),
    "velumin-query": funnel(),
    "velumin-query-results": funnel() + dot(ORANGE, 12.5, 12.5),
    "velumin-query-previous": funnel() + small_arrow("left", BLUE, 8, 9),
    "velumin-query-next": funnel() + small_arrow("right", BLUE, 8, 9),
    "velumin-highlight-clear": letter("A", ORANGE, 11, 7, 12) + cross(RED).replace('stroke-width="2.2"', 'stroke-width="1.4"'),
    "velumin-properties-close": page() + badge("×", RED),
    "velumin-addressbook-close": book(BLUE) + badge("×", RED),
    "velumin-other-id": person(8, GREY) + small_arrow("right", BLUE, 9, 9),
    "velumin-service-folder": globe(),
    "velumin-received-mail-folder": folder() + envelope(PAPER).replace('x="1.5" y="3.5" width="13" height="9"', 'x="6.5" y="8.5" width="8" height="6"').replace('M1.5 3.5l6.5 5.5 6.5-5.5', 'M6.5 8.5l4 3 4-3'),
    "velumin-folder-menu": folder() + small_arrow("down", BLUE, 9, 9),
    "velumin-mail-folder-menu": envelope() + small_arrow("down", BLUE, 9, 9),
    "velumin-browser-look": tree() + dot(TEAL, 12.5, 12.5, 3),
    "velumin-expand-this": folder(YELLOW, True) + small_arrow("down", GREEN, 9, 9),
    "velumin-expand-all": folder(YELLOW, True) + badge("*", GREEN),
    "velumin-reserved-previous": flag(ORANGE) + small_arrow("up", BLUE, 9, 9),
    "velumin-reserved-next": flag(ORANGE) + small_arrow("down", BLUE, 9, 9),
    "velumin-message-previous": page() + small_arrow("up", BLUE, 9, 9),
    "velumin-message-next": page() + small_arrow("down", BLUE, 9, 9),
    "velumin-unread-next": page() + dot(ORANGE, 12.5, 3.5) + small_arrow("down", GREEN, 9, 9),
    "velumin-unread-scroll": page() + dot(ORANGE, 12.5, 3.5) + small_arrow("down", ORANGE, 9, 9),
    "velumin-back-scroll": page() + small_arrow("up", ORANGE, 9, 9),
    "velumin-new-previous": page() + star(YELLOW, 12, 4, 3.5) + small_arrow("up", BLUE, 9, 9),
    "velumin-new-next": page() + star(YELLOW, 12, 4, 3.5) + small_arrow("down", BLUE, 9, 9),
    "velumin-new-scroll": page() + star(YELLOW, 12, 4, 3.5) + small_arrow("down", ORANGE, 9, 9),
    "velumin-composing-previous": pen() + small_arrow("up", BLUE, 9, 9),
    "velumin-composing-next": pen() + small_arrow("down", BLUE, 9, 9),
    "velumin-insert-unknown-place": page() + letter("?", BLUE, 8, 8, 12) + badge("+", GREEN),
    "velumin-insert-forum": people() + badge("+", GREEN),
    "velumin-insert-patio": garden() + badge("+", GREEN),
    "velumin-insert-home-party": house() + badge("+", GREEN),
    "velumin-post": bubble() + pen().replace('M11 1.5l3.5 3.5-8.5 8.5-4.5 1 1-4.5z', 'M13 6.5l2 2-5 5-3 .5.5-3z').replace('M9.5 3l3.5 3.5', ''),
    "velumin-comment": bubbles(),
    "velumin-mail-reply": envelope() + small_arrow("left", GREEN, 8, 8),
    "velumin-binary-mail-new": binary() + badge("+", GREEN),
    "velumin-template": page(LIGHTBLUE) + letter("T", BLUE, 7, 8, 12),
    "velumin-sort-entry": sort_lines(),
    "velumin-sort-number": sort_lines() + letter("1", BLUE, 6, 4, 15.5),
    "velumin-sort-name": sort_lines() + letter("A", BLUE, 6, 4, 15.5),
    "velumin-sort-id": sort_lines() + letter("ID", BLUE, 5, 5, 15.5),
    "velumin-sort-handle": sort_lines() + person(4, BLUE, 0.5),
    "velumin-sort-date": sort_lines() + letter("d", BLUE, 6, 4, 15.5),
    "velumin-column-number": number_sign(),
    "velumin-column-date": calendar(),
    "velumin-column-id": letter("ID", INK, 8, 8, 11.5),
    "velumin-column-handle": person(),
    "velumin-column-size": page(lines=False) + letter("KB", BLUE, 5.5, 8, 12),
    "velumin-column-references": eye(),
    "velumin-comment-tree": tree().replace(YELLOW, LIGHTBLUE) + bubble().replace('M2.5 2.5h11v8h-6l-3 3v-3h-2z', 'M9.5 0.5h6v4h-3l-1.5 1.5v-1.5h-1.5z'),
    "velumin-mark": star(RED),
    "velumin-mark-clear-all": star(GREY) + cross(RED).replace('stroke-width="2.2"', 'stroke-width="1.4"'),
    "velumin-mark-previous": star(RED, 8, 6, 5) + small_arrow("up", BLUE, 9, 9),
    "velumin-mark-next": star(RED, 8, 6, 5) + small_arrow("down", BLUE, 9, 9),
    "velumin-address-new": book(BLUE) + badge("+", GREEN),
    "velumin-address-mail": book(BLUE) + small_arrow("right", GREEN, 9, 9),
    "velumin-address-properties": book(BLUE) + dot(ORANGE, 12.5, 12.5),
    "velumin-address-folder-new": folder() + badge("+", GREEN),
    "velumin-addressbook-delete": trash(),
    "velumin-toolbar-button": f'<rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="{LIGHTBLUE}" stroke="{INK}"/>',

    "velumin-address": f'<rect x="1.5" y="2.5" width="13" height="11" rx="1" fill="{PAPER}" stroke="{INK}"/>' + person(5.5, BLUE, 0.55) + f'<path d="M9 6.5h4M9 9h4M9 11.5h3" stroke="{GREY}"/>',
    "velumin-line-telnet": globe() + f'<rect x="8.5" y="9.5" width="6" height="5" fill="{GREY}" stroke="{INK}"/>',
    "velumin-line-modem": f'<rect x="1.5" y="6.5" width="13" height="6" rx="1" fill="{GREY}" stroke="{INK}"/>' + ''.join(f'<circle cx="{x}" cy="9.5" r="0.9" fill="{c}"/>' for x, c in ((4, GREEN), (6.5, GREEN), (9, ORANGE))) + f'<path d="M12 6.5v-4" stroke="{INK}"/>',
    "velumin-delete-rule": trash() + clock().replace('cx="8" cy="8" r="6.5"', 'cx="11.5" cy="11.5" r="4"').replace('M8 4v4.5l3 1.5', 'M11.5 9v2.5l2 1'),
    "velumin-assist-rule": envelope() + funnel().replace('M1.5 2.5h13l-5 6v5l-3 1.5v-6.5z', 'M8.5 8.5h7l-2.7 3v2.7l-1.6.8v-3.5z'),
    "velumin-reserve-pattern": listing() + flag(ORANGE).replace('M3.5 14.5v-13', 'M10.5 15.5v-7').replace('M3.5 2h9l-2 3 2 3h-9z', 'M10.5 9h5l-1 1.5 1 1.5h-5z'),

    # places of the tree
    "velumin-place": page(),
    "velumin-place-home-party": house(),
    "velumin-place-patio": garden(),
    "velumin-place-forum": people(),
    "velumin-place-conference-folder": folder() + bubble().replace('M2.5 2.5h11v8h-6l-3 3v-3h-2z', 'M7.5 8.5h7v4.5h-3l-2 2v-2h-2z'),
    "velumin-place-library-folder": folder() + f'<rect x="8.5" y="8.5" width="2" height="5.5" fill="{RED}" stroke="{INK}" stroke-width="0.5"/><rect x="10.5" y="8" width="2" height="6" fill="{BLUE}" stroke="{INK}" stroke-width="0.5"/><rect x="12.5" y="9" width="2" height="5" fill="{GREEN}" stroke="{INK}" stroke-width="0.5"/>',
    "velumin-place-announcements": megaphone(),
    "velumin-place-board": board(),
    "velumin-place-conference-room": bubbles(),
    "velumin-place-library": books(),
    "velumin-place-received-mail": envelope() + small_arrow("down", GREEN, 9, 0),
    "velumin-place-sent-mail": envelope() + small_arrow("right", BLUE, 9, 0),
    "velumin-place-templates": folder(LIGHTBLUE) + letter("T", BLUE, 7, 8, 13),
    "velumin-place-billing": receipt(),
    "velumin-place-weekly-notices": calendar(),
    "velumin-place-mail-folder": folder() + envelope(PAPER).replace('x="1.5" y="3.5" width="13" height="9"', 'x="6.5" y="8.5" width="8" height="6"').replace('M1.5 3.5l6.5 5.5 6.5-5.5', 'M6.5 8.5l4 3 4-3'),
    "velumin-place-mail-send-record": book(GREEN) + small_arrow("right", BLUE, 9, 9),
    "velumin-place-clipping": scrap(),
    "velumin-place-clipping-folder": folder() + f'<path d="M8.5 8.5h5v5.5h-5z" fill="{PAPER}" stroke="{INK}"/><path d="M10 7v3" stroke="{RED}" stroke-width="1.5"/>',
    "velumin-place-unknown": page(lines=False) + letter("?", BLUE, 9, 8, 12.5),
    "velumin-place-mail-to-id": envelope() + person(12, BLUE, 0.45),
    "velumin-place-owner-list": listing() + key().replace('cx="5"', 'cx="12"'),
    "velumin-place-maintenance": wrench(),
    "velumin-place-owner-message": bubble(YELLOW) + key().replace('cx="5"', 'cx="12"'),
    "velumin-place-favorites": folder() + star(YELLOW, 11.5, 11, 3.8),
    "velumin-place-trash": trash(),
    "velumin-place-service": globe(),
    "velumin-place-folder": folder(),
    "velumin-place-folder-open": folder(YELLOW, True),

    # entries of the subject tree
    "velumin-entry-header": folder(LIGHTBLUE),
    "velumin-entry-header-open": folder(LIGHTBLUE, True),
    "velumin-entry-thread": bubbles(),
    "velumin-entry-thread-open": bubbles() + small_arrow("down", GREY, 9, 9),
    "velumin-entry-read": page(),
    "velumin-entry-thread-unread": bubbles() + dot(ORANGE),
    "velumin-entry-thread-unread-open": bubbles() + dot(ORANGE) + small_arrow("down", GREY, 9, 9),
    "velumin-entry-unread": page(YELLOW) + dot(ORANGE),
    "velumin-entry-thread-old": bubbles().replace(LIGHTBLUE, "#e4e4e4"),
    "velumin-entry-thread-old-open": bubbles().replace(LIGHTBLUE, "#e4e4e4") + small_arrow("down", GREY, 9, 9),
    "velumin-entry-old": page("#eeeeee"),
    "velumin-entry-sent": envelope() + small_arrow("right", BLUE, 9, 9),
    "velumin-entry-to-send": envelope(YELLOW) + pen().replace('M11 1.5l3.5 3.5-8.5 8.5-4.5 1 1-4.5z', 'M13 7.5l2 2-5 5-3 .5.5-3z').replace('M9.5 3l3.5 3.5', ''),
    "velumin-entry-binary-mail": binary(),
    "velumin-entry-template": page(LIGHTBLUE) + letter("T", BLUE, 7, 8, 12),
    "velumin-entry-shortcut": page() + link_arrow(),
    "velumin-entry-status-waiting": hourglass(),
    "velumin-entry-status-done": envelope() + tick(GREEN).replace('M2.5 8.5l3.5 3.5 7.5-8', 'M8 12l2.5 2.5 5-5.5'),
    "velumin-entry-status-fixed": envelope() + lock().replace('M5 7.5v-2.5a3 3 0 0 1 6 0v2.5', 'M10 11v-1.5a2 2 0 0 1 4 0v1.5').replace('x="3.5" y="7.5" width="9" height="7"', 'x="9" y="11" width="6" height="4.5"'),
    "velumin-entry-read-attached": page() + paperclip(BLUE).replace('M10.5 4.5', 'M12.5 6.5'),
    "velumin-entry-unread-attached": page(YELLOW) + dot(ORANGE) + paperclip(BLUE).replace('M10.5 4.5', 'M12.5 6.5'),
    "velumin-entry-thread-attached": bubbles() + paperclip(BLUE).replace('M10.5 4.5', 'M3.5 9.5'),
    "velumin-entry-sent-attached": envelope() + paperclip(BLUE).replace('M10.5 4.5', 'M12.5 6.5'),
    "velumin-entry-to-send-file": envelope(YELLOW) + paperclip(BLUE).replace('M10.5 4.5', 'M12.5 6.5'),
    "velumin-entry-binary-thread": binary() + small_arrow("down", GREY, 9, 9),
    "velumin-entry-sent-alt": envelope(LIGHTBLUE) + small_arrow("right", GREEN, 9, 9),
    "velumin-entry-sent-alt-attached": envelope(LIGHTBLUE) + paperclip(BLUE).replace('M10.5 4.5', 'M12.5 6.5'),
    "velumin-entry-binary-mail-alt": binary().replace(PAPER, LIGHTBLUE, 1),

    # overlays: drawn over a node's picture, in its lower right corner
    "velumin-overlay-new": star(YELLOW, 4, 4, 4),
    "velumin-overlay-unread": dot(RED, 12.5, 12.5, 3),
    "velumin-overlay-marked": star(RED, 12, 12, 4),
    "velumin-overlay-hidden": f'<path d="M9 12c2-3 5-3 7 0-2 3-5 3-7 0z" fill="{PAPER}" stroke="{INK}" stroke-width="0.7"/><path d="M9 15.5l7-7" stroke="{RED}"/>',
    "velumin-overlay-held": lock().replace('M5 7.5v-2.5a3 3 0 0 1 6 0v2.5', 'M10 11v-1.5a2 2 0 0 1 4 0v1.5').replace('x="3.5" y="7.5" width="9" height="7"', 'x="9" y="11" width="6" height="4.5"'),
    "velumin-overlay-shortcut": link_arrow(),

    # states: the marks beside a node (reservations and the like)
    "velumin-state-none": "",
    "velumin-state-unchecked": f'<rect x="2.5" y="2.5" width="11" height="11" rx="1" fill="{PAPER}" stroke="{INK}"/>',
    "velumin-state-checked": f'<rect x="2.5" y="2.5" width="11" height="11" rx="1" fill="{PAPER}" stroke="{INK}"/>' + tick(GREEN),
    "velumin-state-approve": tick(GREEN),
    "velumin-state-approve-mail": tick(GREEN) + envelope().replace('x="1.5" y="3.5" width="13" height="9"', 'x="8.5" y="9.5" width="7" height="5"').replace('M1.5 3.5l6.5 5.5 6.5-5.5', 'M8.5 9.5l3.5 3 3.5-3'),
    "velumin-state-delete": cross(RED),
    "velumin-state-undecided": letter("?", GREY, 11, 8, 12.5),
    "velumin-state-disabled": f'<circle cx="8" cy="8" r="5.5" fill="none" stroke="{GREY}" stroke-width="1.5"/><path d="M4 12l8-8" stroke="{GREY}" stroke-width="1.5"/>',
}

# The reservation marks: a disc of its own colour for each of the icons a
# reservation definition can carry, with a letter so that colours need not
# be told apart.
RESERVE_COLOURS = [RED, GREEN, BLUE, ORANGE, PURPLE, TEAL, GREY, BROWN, "#c0397a", "#4b6b1f", "#1d4f80", "#b05a00", "#555555"]
for i, colour in enumerate(RESERVE_COLOURS):
    ICONS[f"velumin-reserve-{i}"] = disc(colour, 8, 8, 6.5) + letter(chr(ord("a") + i), PAPER, 8, 8, 11)

# The highlight colours of the word lists (group -1, then 0 to 4).
for i, colour in enumerate([GREY, RED, BLUE, GREEN, ORANGE, PURPLE]):
    ICONS[f"velumin-colour-{i}"] = f'<rect x="2.5" y="2.5" width="11" height="11" rx="2" fill="{colour}" stroke="{INK}"/>'


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("*.svg"):
        old.unlink()
    for name, body in sorted(ICONS.items()):
        svg = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
               f'<g stroke-width="1">{body}</g></svg>\n')
        (OUT / f"{name}.svg").write_text(svg, encoding="utf-8")
    qrc = ['<!DOCTYPE RCC><RCC version="1.0">', '<qresource prefix="/icons">']
    qrc += [f'  <file alias="{n}.svg">icons/{n}.svg</file>' for n in sorted(ICONS)]
    # The program's own icon, the one the desktop entry names.
    qrc += ['  <file alias="velumin.svg">velumin.svg</file>', '</qresource>', '</RCC>', '']
    (OUT.parent / "icons.qrc").write_text("\n".join(qrc), encoding="utf-8")
    print(f"{len(ICONS)} icons in {OUT}")


if __name__ == "__main__":
    main()
