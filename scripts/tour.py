#!/usr/bin/python3
"""Guided tour of the merchant client, for training, demos and support.

Starts the client on an X display and uses it the way a person at the counter would, through
real input events (xdotool): signs in to the demo shop, visits every tab, opens an order's
details, redeems one demo code of each kind from a QR image file, answers every alert, opens the
redemption journal and exports it, and signs out. Each step is checked before the next one (the
simulator's request log, the exported file, what the window shows) and photographed; at the end
one contact sheet holds every step in order, captioned.

Prints where the pictures are and exits 0; exits 1 naming the step that failed (the contact sheet
then ends with the failed step); when the client is ended by a signal, exits 128 + that signal
like a shell does.

scripts/run calls it; by hand:
  scripts/tour.py --server URL --display :N --out DIR --code-tool korvane-code \
      --sim-tool korvane-platform-sim [--log FILE] -- korvane-merchant --server URL
The simulator must run with --control (its request log tells the tour what the client sent).

Environment: KORVANE_TOUR_PACE (seconds between actions, default 0.6),
KORVANE_TOUR_TIMEOUT (seconds a step may take to show its effect, default 30).
"""

import argparse
import csv
import datetime
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import time
import traceback
import urllib.request

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFont, ImageGrab
except ImportError:   # said in words rather than as a trace
    sys.exit("tour: python3-pil is missing (scripts/install-deps.sh installs it)")

# --- What the client looks like (points; the window is drawn at one pixel a point) --------------

NAV_BLUE = (56, 144, 209)     # the navigation bar
PAGE_GREY = (246, 246, 246)   # the background of most screens
TAB_BAR_HEIGHT = 49
TABS = ["订单", "统计", "扫描", "串码", "设置"]
TAB_IDS = ["orders", "statistics", "scan", "code-entry", "settings"]

# The login screen's fields and button (centres, below the 64-point navigation bar).
USERNAME_FIELD = (172, 111)
PASSWORD_FIELD = (172, 155)
LOGIN_BUTTON = (160, 262)
FIRST_ORDER = (160, 175)
QUERY_BUTTON = (160, 336)      # statistics: 查询
JOURNAL_ROW = (160, 200)       # settings: second row of the first section
LOGOUT_ROW = (160, 437)        # settings: last row
EXPORT_BUTTON_FROM_RIGHT = 36  # the journal's 导出 button, its centre from the right edge
EXPORT_BUTTON_Y = 123
BANNER_POINT = (160, 56)       # inside the banner that tells of a new appointment
BANNER_PROBE = (300, 40)       # the banner's dark grey there, else the navigation bar's blue
CONFIRM_APPOINTMENT = (82, 512)   # order details: 确认预约
BADGE_POINT = (47, 531)        # the number over the orders tab
BADGE_RED = (230, 40, 40)
APPOINTMENT_POLL = "2"         # seconds between the client's checks for new appointments

# One demo code of each kind: the key in the simulator's --print-demo "codes", the kind
# korvane-code reports, the words the client uses for it, where its service is chosen, and the
# key that answers the message after the consume (Escape: 继续扫描 or 否 where there is a choice;
# Return: a lone 确定).
CODE_KINDS = [
    {"key": "coupon", "kind": "coupon", "label": "优惠券", "flow": "confirm"},
    {"key": "account1011", "kind": "account-1011", "label": "积分账户1011", "flow": "service",
     "service": (160, 165), "loaded_by": "accountQuery", "answer": "Escape"},
    {"key": "customer", "kind": "customer", "label": "客户码（平台服务）", "flow": "service",
     "service": (80, 200), "loaded_by": "querySourceActivity", "answer": "Return"},
    {"key": "partnerOrder", "kind": "platform-order", "label": "合作订单", "flow": "service",
     "service": (160, 128), "loaded_by": "source", "answer": "Escape"},
    {"key": "directOrder", "kind": "direct-order", "label": "直营订单", "flow": "confirm"},
    {"key": "platformOrder", "kind": "platform-order", "label": "平台订单", "flow": "confirm"},
]
PREFERRED_PARTNER = "QLBKAPP"   # its orders choose between car sizes on a screen of their own


class StepFailed(Exception):
    pass


class ClientEnded(Exception):
    def __init__(self, status):
        super().__init__(status)
        self.status = status


def say(text):
    try:
        print("tour: " + text, flush=True)
    except (BrokenPipeError, OSError):   # the terminal may be gone
        pass


def close(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a[:3], b[:3]))


class Tour:
    def __init__(self, options):
        self.o = options
        self.pace = float(os.environ.get("KORVANE_TOUR_PACE", "0.6") or 0.6)
        self.timeout = float(os.environ.get("KORVANE_TOUR_TIMEOUT", "30") or 30)
        self.display = options.display
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.out = os.path.abspath(options.out)
        self.client = None
        self.window = None
        self.steps = []      # what the contact sheet and steps.json show
        self.notes = []      # things the tour had to work around
        self.current = "start"
        self.tabs_seen = set()
        self.kinds_done = []
        self.codes = {}
        self.demo_shop = None
        self.codes_demo_pending = None

    # --- processes and X ------------------------------------------------------------------------

    def x(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise StepFailed("xdotool %s: %s" % (" ".join(args), result.stderr.strip() or result.returncode))
        return result.stdout

    def client_alive(self):
        if self.client is None:
            return False
        status = self.client.poll()
        if status is None:
            return True
        raise ClientEnded(status)

    def start_client(self):
        for name in ("journal.sqlite", "journal.sqlite-wal", "journal.sqlite-shm", "prefs.ini"):
            try:
                os.remove(os.path.join(self.out, name))
            except FileNotFoundError:
                pass
        for name in ("appointments.ini",):
            try:
                os.remove(os.path.join(self.out, name))
            except FileNotFoundError:
                pass
        # New appointments are checked for every few seconds, so the one the tour adds shows soon.
        command = list(self.o.client) + ["--journal", os.path.join(self.out, "journal.sqlite"),
                                         "--settings", os.path.join(self.out, "prefs.ini"),
                                         "--appointment-poll", APPOINTMENT_POLL]
        log = open(self.o.log, "ab") if self.o.log else subprocess.DEVNULL
        # Same process group as the tour: whoever stops the tour's group stops the client too.
        self.client = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT)
        if log is not subprocess.DEVNULL:
            log.close()

    def stop_client(self):
        if self.client is None or self.client.poll() is not None:
            return
        self.client.terminate()
        try:
            self.client.wait(10)
        except subprocess.TimeoutExpired:
            self.client.kill()
            self.client.wait()

    def windows(self):
        """The client's visible top-level windows: (id, x, y, width, height), main window first."""
        out = self.x("search", "--onlyvisible", "--pid", str(self.client.pid), check=False)
        found = []
        for wid in out.split():
            geometry = {}
            for line in self.x("getwindowgeometry", "--shell", wid, check=False).splitlines():
                key, _, value = line.partition("=")
                geometry[key] = value
            try:
                w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
                found.append((wid, int(geometry["X"]), int(geometry["Y"]), w, h))
            except (KeyError, ValueError):
                continue
        # Qt keeps tiny helper windows; a person sees none of them.
        found = [f for f in found if f[3] >= 60 and f[4] >= 60]
        found.sort(key=lambda f: (f[0] != self.window, f[0]))
        return found

    def dialogs(self):
        return [w for w in self.windows() if w[0] != self.window]

    def geometry(self):
        for w in self.windows():
            if w[0] == self.window:
                return w
        # A window that vanished with its client is the client's end, not a step's failure.
        for _ in range(20):
            self.client_alive()
            time.sleep(0.1)
        raise StepFailed("the client's window is not shown")

    def grab(self, with_dialogs=False):
        """The window as a person sees it (with any dialog over it when asked)."""
        self.client_alive()
        screen = ImageGrab.grab(xdisplay=self.display)
        wins = self.windows() if with_dialogs else [self.geometry()]
        if not wins:
            raise StepFailed("the client's window is not shown")
        left = max(0, min(w[1] for w in wins))
        top = max(0, min(w[2] for w in wins))
        right = min(screen.width, max(w[1] + w[3] for w in wins))
        bottom = min(screen.height, max(w[2] + w[4] for w in wins))
        return screen.crop((left, top, right, bottom)).convert("RGB")

    def view(self):
        """The main window alone, for checking what it shows."""
        _, x, y, w, h = self.geometry()
        screen = ImageGrab.grab(xdisplay=self.display)
        return screen.crop((x, y, x + w, y + h)).convert("RGB")

    # --- input ----------------------------------------------------------------------------------

    def pause(self, factor=1.0):
        time.sleep(self.pace * factor)

    def click(self, point):
        # A person waits for the screen to stop moving before touching it; a tap during a slide
        # can be lost.
        self.settle()
        self.pause()
        self.x("mousemove", "--window", self.window, str(point[0]), str(point[1]))
        self.pause(0.3)
        self.x("click", "1")

    def wheel(self, point, button, clicks):
        """Turns the mouse wheel over a point: button 5 scrolls down, 4 up."""
        self.settle()
        self.pause()
        self.x("mousemove", "--window", self.window, str(point[0]), str(point[1]))
        for _ in range(clicks):
            self.pause(0.25)
            self.x("click", str(button))

    def key(self, name):
        self.pause()
        # A key within 150 ms of the key that opened an alert does not answer it (a second press
        # is not a second answer); a person never presses that fast, nor does the tour.
        time.sleep(max(0.0, getattr(self, "_last_key", 0.0) + 0.3 - time.monotonic()))
        self.x("key", "--clearmodifiers", name)
        self._last_key = time.monotonic()

    def type(self, text):
        self.pause()
        # Person-like typing, never as fast as a scanner gun's burst.
        delay = int(min(120, max(30, self.pace * 120)))
        self.x("type", "--delay", str(delay), "--clearmodifiers", text)

    # --- what the window shows -----------------------------------------------------------------

    def width(self):
        return self.geometry()[3]

    def tab_point(self, index):
        _, _, _, w, h = self.geometry()
        return (w * index // 5 + w // 10, h - TAB_BAR_HEIGHT // 2)

    @staticmethod
    def dimmed(im):
        # An alert or a confirmation box darkens the whole window, the navigation bar with it.
        r, g, b = im.getpixel((5, 5))
        return b < NAV_BLUE[2] - 40 and g < NAV_BLUE[1] - 30

    @staticmethod
    def plain(im):
        return close(im.getpixel((5, 5)), NAV_BLUE)

    @staticmethod
    def tab_bar(im):
        return Tour.plain(im) and sum(im.getpixel((3, im.height - 3))) < 60

    @staticmethod
    def selected_tab(im):
        # The chosen tab's picture and name are drawn in blue on the black bar.
        counts = []
        for i in range(5):
            n = 0
            for x in range(im.width * i // 5, im.width * (i + 1) // 5, 2):
                for y in range(im.height - TAB_BAR_HEIGHT, im.height, 2):
                    r, g, b = im.getpixel((x, y))
                    if b > 170 and r < 120 and b - r > 80:
                        n += 1
            counts.append(n)
        best = max(range(5), key=lambda i: counts[i])
        return best if counts[best] > 10 else None

    @staticmethod
    def back_arrow(im):
        # A pushed screen has a white back arrow at the left of the navigation bar.
        if not Tour.plain(im):
            return False
        white = 0
        for x in range(16, 44):
            for y in range(26, 58):
                if min(im.getpixel((x, y))) > 225:
                    white += 1
        return white > 15

    def on_tab(self, index):
        im = self.view()
        return self.tab_bar(im) and self.selected_tab(im) == index

    def login_screen(self):
        im = self.view()
        return (self.plain(im) and not self.back_arrow(im) and not self.tab_bar(im)
                and close(im.getpixel(LOGIN_BUTTON), NAV_BLUE, 20)
                and min(im.getpixel(USERNAME_FIELD)) > 240)

    def banner(self):
        px = self.view().getpixel(BANNER_PROBE)
        return max(px) < 80

    def badge(self):
        return close(self.view().getpixel(BADGE_POINT), BADGE_RED, 40)

    def scan_root(self):
        im = self.view()
        return (self.tab_bar(im) and self.selected_tab(im) == 2
                and max(im.getpixel((5, 300))) < 60)

    # The scanning line keeps moving on the scan screen: its band is left out when waiting for
    # the window to come to rest.
    MOVING_BAND = (55, 120, 265, 370)

    def settle(self, limit=5.0):
        """Waits until the window stops changing (slides, spinners, lists loading)."""
        deadline = time.monotonic() + limit
        previous = None
        while time.monotonic() < deadline:
            im = self.view()
            im.paste((0, 0, 0), self.MOVING_BAND)
            if previous is not None and previous.size == im.size and not ImageChops.difference(previous, im).getbbox():
                return
            previous = im
            time.sleep(0.25)

    def wait(self, what, condition, timeout=None):
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            self.client_alive()
            if condition():
                return
            if time.monotonic() > deadline:
                raise StepFailed("timed out waiting for " + what)
            time.sleep(0.1)

    # --- the simulator's request log -----------------------------------------------------------

    def sim(self, method="GET"):
        request = urllib.request.Request(self.o.server.rstrip("/") + "/__sim/requests", method=method)
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))   # loopback only
        with opener.open(request, timeout=10) as reply:
            return json.loads(reply.read().decode("utf-8")) if method == "GET" else None

    def forget_requests(self):
        self.sim("DELETE")

    def requests(self):
        return [r for r in self.sim() if isinstance(r, dict)]

    @staticmethod
    def service_of(entry):
        path = entry.get("path", "")
        return path.rsplit("!", 1)[-1].rsplit("/", 1)[-1]

    def wait_request(self, what, service, field=None, value=None):
        def seen():
            for r in self.requests():
                if self.service_of(r) != service:
                    continue
                if field is None or (r.get("form") or {}).get(field) == value:
                    return True
            return False
        self.wait(what + " (" + service + " at the platform)", seen)

    # --- steps ----------------------------------------------------------------------------------

    def step(self, ident, caption, tab=None, kind=None, with_dialogs=False):
        """Photographs what the window shows, once it is at rest, as the next step."""
        self.pause(0.5)
        self.settle()
        n = len(self.steps) + 1
        name = "%02d-%s.png" % (n, ident)
        self.grab(with_dialogs).save(os.path.join(self.out, name))
        entry = {"number": n, "id": ident, "caption": caption, "file": name}
        if tab is not None:
            entry["tab"] = TABS[tab]
            self.tabs_seen.add(TABS[tab])
        if kind is not None:
            entry["code"] = kind
        self.steps.append(entry)
        say("%02d %s" % (n, caption))

    def doing(self, what):
        self.current = what

    def make_codes(self):
        self.doing("make the demo codes' QR images")
        demo = json.loads(subprocess.run([self.o.sim_tool, "--print-demo"], capture_output=True,
                                         check=True, text=True).stdout)
        self.demo_shop = demo["shops"][0]["userId"]
        codes = dict(demo["codes"])
        self.codes_demo_pending = codes.get("pendingAppointment")
        if not self.codes_demo_pending:
            raise StepFailed("the simulator's demo data has no waiting appointment")
        partners = codes.get("partnerOrders") or {}
        if not partners:
            raise StepFailed("the simulator has no partner order")
        codes["partnerOrder"] = partners.get(PREFERRED_PARTNER) or partners[sorted(partners)[0]]
        folder = os.path.join(self.out, "codes")
        os.makedirs(folder, exist_ok=True)
        for kind in CODE_KINDS:
            payload = codes.get(kind["key"])
            if not payload:
                raise StepFailed("the simulator's demo data has no %s code" % kind["key"])
            png = os.path.join(folder, kind["key"] + ".png")
            subprocess.run([self.o.code_tool, "encode", payload, "--png", png], check=True,
                           stdout=subprocess.DEVNULL)
            read = subprocess.run([self.o.code_tool, "scan", png], capture_output=True, text=True)
            fields = read.stdout.strip().split("\t")
            if read.returncode != 0 or fields[0] != kind["kind"]:
                raise StepFailed("the QR image of %s reads as %r" % (kind["key"], read.stdout.strip()))
            self.codes[kind["key"]] = {"payload": payload, "png": png, "value": fields[1]}

    def sign_in(self):
        self.doing("start the client")
        self.start_client()
        deadline = time.monotonic() + self.timeout
        while not self.window:
            self.client_alive()
            out = self.x("search", "--onlyvisible", "--pid", str(self.client.pid), check=False).split()
            for wid in out:
                geometry = self.x("getwindowgeometry", "--shell", wid, check=False)
                if "WIDTH=" in geometry and "WIDTH=1\n" not in geometry and "HEIGHT=1\n" not in geometry:
                    self.window = wid
                    break
            if time.monotonic() > deadline:
                raise StepFailed("the client's window did not appear")
            time.sleep(0.2)
        self.wait("the login screen", self.login_screen)
        self.step("login-screen", "启动：登录画面")

        self.doing("type the account")
        self.click(USERNAME_FIELD)
        self.type("demo")
        self.step("login-account", "登录：输入账号 demo")
        self.doing("type the password")
        self.click(PASSWORD_FIELD)
        self.type("123456")
        self.step("login-password", "登录：输入密码")

        self.doing("sign in")
        # The request log is still empty: nothing to forget (and the simulator's log keeps the
        # sign-in as the first request it answers).
        self.click(LOGIN_BUTTON)
        self.wait_request("the sign-in", "businessUserLogin", "businessUserName", "demo")
        self.wait("the tabs after signing in", lambda: self.on_tab(0))
        self.wait_request("the order list", "businessQueryOrder")
        # The demo shop has an appointment waiting: it is told right after signing in.
        self.doing("see the waiting appointment told after signing in")
        self.wait("the banner of the waiting appointment", self.banner)
        self.wait("the number over the orders tab", self.badge)
        self.step("appointment-at-sign-in", "订单：登录后提醒待确认的预约（横幅、提示音、订单标签上的数字）", tab=0)
        self.confirm_from_banner(self.codes_demo_pending, "登录时的预约", every_step=False)
        self.step("tab-orders", "订单：店铺的订单", tab=0)

    def order_details(self):
        self.doing("open an order's details")
        self.forget_requests()
        self.click(FIRST_ORDER)
        self.wait("the order's details", lambda: self.back_arrow(self.view()))
        self.wait_request("the order's details", "orderDetailQuery")
        self.step("order-details", "订单：打开订单详情")
        self.doing("go back to the order list")
        self.key("Escape")
        self.wait("the order list again", lambda: self.on_tab(0))
        self.step("order-list-again", "订单：返回列表", tab=0)

        self.doing("scroll the order list with the mouse wheel")
        before = self.view().crop((0, 100, self.width(), 500))
        self.wheel(FIRST_ORDER, 5, 4)
        self.wait("the list to scroll",
                  lambda: ImageChops.difference(before, self.view().crop((0, 100, self.width(), 500))).getbbox())
        self.step("order-list-scrolled", "订单：用滚轮浏览列表", tab=0)
        self.wheel(FIRST_ORDER, 4, 8)   # back to the top
        self.settle()

    def add_order(self, fields):
        request = urllib.request.Request(self.o.server.rstrip("/") + "/__sim/orders", method="POST",
                                         data=json.dumps(fields).encode("utf-8"),
                                         headers={"Content-Type": "application/json"})
        opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))   # loopback only
        with opener.open(request, timeout=10) as reply:
            return json.loads(reply.read().decode("utf-8"))

    def confirm_from_banner(self, number, label, every_step=True):
        """A click on the banner opens the appointment's details; it is confirmed, and the number
        over the orders tab goes."""
        self.doing("open the appointment (%s) from its banner" % label)
        self.forget_requests()
        self.click(BANNER_POINT)
        self.wait("the appointment's details", lambda: self.back_arrow(self.view()))
        self.wait_request("the appointment's details", "orderDetailQuery", "orderId", number)
        self.step("appointment-details", "%s：点横幅打开订单详情" % label)

        self.doing("confirm the appointment (%s)" % label)
        self.click(CONFIRM_APPOINTMENT)
        self.wait("the question before confirming", lambda: self.dimmed(self.view()))
        if every_step:
            self.step("appointment-confirm-ask", "%s：确认预约?" % label)
        self.key("Return")   # 确定
        self.wait_request("the confirmation", "orderScheduleConfirmed", "orderId", number)
        self.wait("the confirmation's message", lambda: self.dimmed(self.view()))
        if every_step:
            self.step("appointment-confirmed", "%s：预约已确认" % label)
        self.key("Return")
        self.wait("the order list after confirming", lambda: self.on_tab(0))
        self.wait("the number over the orders tab to go", lambda: not self.badge())
        self.step("appointment-done", "%s：已确认，订单标签上的数字消失" % label, tab=0)

    def appointment(self):
        """A customer books while the tour runs (through the simulator's control endpoint): its
        banner comes with a sound and the number over the orders tab, and it is confirmed."""
        self.doing("make an appointment arrive")
        added = self.add_order({"shopId": int(self.demo_shop), "userName": "177****0001",
                                "serviceCode": "3000", "remark": "下午两点到店"})
        number = added.get("orderId")
        if not number:
            raise StepFailed("the simulator did not add the appointment: %r" % added)
        self.wait("the banner of the new appointment", self.banner)
        self.wait("the number over the orders tab", self.badge)
        self.step("appointment-banner", "预约：新预约到达（横幅、提示音、订单标签上的数字）", tab=0)
        self.confirm_from_banner(number, "新预约")

    def visit_tab(self, index, caption):
        self.doing("choose the %s tab" % TABS[index])
        self.click(self.tab_point(index))
        self.wait("the %s tab" % TABS[index], lambda: self.on_tab(index))
        self.step("tab-" + TAB_IDS[index], caption, tab=index)

    def statistics_query(self):
        self.doing("query the settlement statistics")
        self.forget_requests()
        self.click(QUERY_BUTTON)
        self.wait_request("the statistics", "queryAppShopSettlement")
        # The figures come on a screen of their own; a period without any comes as a message.
        self.wait("the statistics", lambda: self.back_arrow(self.view()) or self.dimmed(self.view()))
        if self.dimmed(self.view()):
            self.step("statistics-result", "统计：查询（今天没有结算）")
            self.key("Return")
            self.wait("the message to close", lambda: not self.dimmed(self.view()))
        else:
            self.step("statistics-result", "统计：查询结果")
            self.key("Escape")
        self.wait("the statistics tab again", lambda: self.on_tab(1))

    def open_file_dialog(self):
        self.key("ctrl+o")
        try:
            self.wait("the file dialog", lambda: bool(self.dialogs()), timeout=min(self.timeout, 4))
            return
        except StepFailed:
            pass
        # Ctrl+O belongs to the scan screen and only counts while the keyboard focus is inside
        # it, which choosing the tab with the mouse does not do. The screen's own button works.
        note = ("Ctrl+O did nothing on the scan screen (the keyboard focus was not in it); "
                "the 从图片识别 button opened the file dialog instead",
                "扫描：Ctrl+O 没有反应（键盘焦点不在扫描画面），改用“从图片识别”按钮打开文件对话框")
        if note not in self.notes:
            self.notes.append(note)
            say("note: " + note[0])
        if not self.dialogs():
            _, _, _, w, h = self.geometry()
            self.click((w // 2, h - TAB_BAR_HEIGHT - 40))
            self.wait("the file dialog", lambda: bool(self.dialogs()))

    def consumed_ok(self, kind):
        """Whether the platform has received a consume of the code."""
        code = self.codes[kind["key"]]
        fields = ("orderId", "userName", "accountID", "accountId")
        for r in self.requests():
            if self.service_of(r).endswith("useOrder"):
                form = r.get("form") or {}
                if any(form.get(f) in (code["value"], code["payload"]) for f in fields):
                    return True
        return False

    def journal_outcome(self, kind):
        """What the client recorded for the code's consume: 'success', 'refused', ... or None
        while it has no answer (or when its journal cannot be read)."""
        code = self.codes[kind["key"]]
        path = os.path.join(self.out, "journal.sqlite")
        try:
            # Read-only: the client owns the file and is writing it.
            db = sqlite3.connect("file:%s?mode=ro" % urllib.request.pathname2url(path), uri=True, timeout=5)
            try:
                row = db.execute("SELECT outcome, detail FROM entries WHERE number IN (?, ?)"
                                 " ORDER BY id DESC LIMIT 1", (code["value"], code["payload"])).fetchone()
            finally:
                db.close()
        except sqlite3.Error:
            return None
        if not row or row[0] == "pending":
            return None
        return row

    def redeem(self, kind):
        label = kind["label"]
        code = self.codes[kind["key"]]
        self.doing("redeem the %s code: open the picture" % kind["key"])
        self.wait("the scan screen", self.scan_root)
        self.forget_requests()
        self.open_file_dialog()
        self.doing("redeem the %s code: type the picture's path" % kind["key"])
        self.type(code["png"])
        self.step("choose-image", "扫描·%s：从图片识别（Ctrl+O），输入图片路径" % label, with_dialogs=True)
        self.key("Return")
        self.wait("the file dialog to close", lambda: not self.dialogs())

        if kind["flow"] == "service":
            self.doing("redeem the %s code: choose a service" % kind["key"])
            self.wait_request("the services to choose from", kind["loaded_by"])
            self.wait("the service screen", lambda: self.back_arrow(self.view()))
            point = kind["service"]
            self.wait("the services on the screen",
                      lambda: not close(self.view().getpixel(point), PAGE_GREY, 3))
            self.step("services", "扫描·%s：选择服务" % label, kind=kind["kind"])
            self.click(point)
        self.doing("redeem the %s code: confirm" % kind["key"])
        self.wait("the confirmation", lambda: self.dimmed(self.view()))
        self.step("confirm", "扫描·%s：确认" % label, kind=kind["kind"])
        self.key("Return")   # the confirming button
        try:
            self.wait("the redemption", lambda: self.consumed_ok(kind))
        except StepFailed:
            raise StepFailed("the client sent no consume of the %s code (the last picture shows what it said)"
                             % kind["key"])
        self.doing("redeem the %s code: read the result" % kind["key"])
        self.wait("the result of the redemption", lambda: self.dimmed(self.view()))
        # The alert looks the same either way: the client's own journal says how it went.
        outcome = None
        deadline = time.monotonic() + 5
        while outcome is None and time.monotonic() < deadline:
            outcome = self.journal_outcome(kind)
            time.sleep(0.1)
        if outcome is not None and outcome[0] != "success":
            self.step("refused", "扫描·%s：没有核销" % label, kind=kind["kind"])
            raise StepFailed("the %s code was not redeemed: %s %s" % (kind["key"], outcome[0], outcome[1]))
        self.step("redeemed", "扫描·%s：核销成功" % label, kind=kind["kind"])
        # "Continue scanning" where there is a choice; a lone OK is the confirming button.
        self.key(kind.get("answer", "Escape"))
        self.doing("redeem the %s code: back to the scan screen" % kind["key"])
        self.wait("the answer to be taken", lambda: not self.dimmed(self.view()))
        # Some screens go back to scanning by themselves a moment after the answer; one that
        # stays (an order's details) is photographed and left with Escape.
        shown_details = False
        pushed_since = None
        deadline = time.monotonic() + self.timeout
        while not self.scan_root():
            if time.monotonic() > deadline:
                raise StepFailed("timed out going back to the scan screen")
            if self.back_arrow(self.view()):
                pushed_since = pushed_since or time.monotonic()
                if time.monotonic() - pushed_since > 2.0:
                    if not shown_details:
                        self.step("order-of-code", "扫描·%s：订单详情" % label)
                        shown_details = True
                    self.key("Escape")
                    pushed_since = None
            else:
                pushed_since = None
            time.sleep(0.1)
        self.settle()
        self.kinds_done.append(kind["key"])

    def journal(self):
        self.doing("open the redemption journal")
        self.click(JOURNAL_ROW)
        self.wait("the redemption journal", lambda: self.back_arrow(self.view()))
        self.step("journal", "设置：核销记录")

        self.doing("export the redemption journal")
        export = os.path.join(self.out, "journal.csv")
        if os.path.exists(export):
            os.remove(export)
        self.click((self.width() - EXPORT_BUTTON_FROM_RIGHT, EXPORT_BUTTON_Y))
        self.wait("the save dialog", lambda: bool(self.dialogs()))
        self.type(export)
        self.step("export-path", "核销记录：导出，输入保存路径", with_dialogs=True)
        self.key("Return")
        self.wait("the save dialog to close", lambda: not self.dialogs())
        self.wait("the exported file", lambda: os.path.exists(export))
        self.wait("the export's message", lambda: self.dimmed(self.view()))
        self.step("exported", "核销记录：已导出")
        self.check_export(export)
        self.key("Return")
        self.wait("the message to close", lambda: not self.dimmed(self.view()))
        self.doing("go back to the settings")
        self.key("Escape")
        self.wait("the settings", lambda: self.on_tab(4))

    def check_export(self, path):
        self.doing("check the exported journal")
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))
        if not rows:
            raise StepFailed("the exported journal is empty")
        header, rows = rows[0], rows[1:]
        try:
            number = header.index("号码")
            outcome = header.index("结果")
        except ValueError:
            raise StepFailed("the exported journal has no 号码 and 结果 columns: %s" % header)
        for key in self.kinds_done:
            value = self.codes[key]["value"]
            found = [r for r in rows if len(r) > max(number, outcome) and r[number] == value]
            if not found:
                raise StepFailed("the exported journal has no entry for the %s code (%s)" % (key, value))
            if not any(r[outcome] == "成功" for r in found):
                raise StepFailed("the exported journal shows the %s code as %s"
                                 % (key, ", ".join(r[outcome] for r in found)))

    def sign_out(self):
        self.doing("sign out")
        self.click(LOGOUT_ROW)
        self.wait("the question before signing out", lambda: self.dimmed(self.view()))
        self.step("logout-ask", "设置：退出当前账号？")
        self.key("Return")   # 是
        self.wait("the login screen after signing out", self.login_screen)
        self.step("logged-out", "退出：回到登录画面")
        prefs = open(os.path.join(self.out, "prefs.ini"), encoding="utf-8").read()
        if "AutomaticLogin=true" in prefs:
            raise StepFailed("signing out left automatic sign-in on")

    def run(self):
        os.makedirs(self.out, exist_ok=True)
        for old in os.listdir(self.out):
            if old[:2].isdigit() and old.endswith(".png"):
                os.remove(os.path.join(self.out, old))
        self.make_codes()
        self.sign_in()
        self.order_details()
        self.appointment()
        self.visit_tab(1, "统计：结算统计")
        self.statistics_query()
        self.visit_tab(2, "扫描：扫描二维码")
        for kind in CODE_KINDS:
            self.redeem(kind)
        self.visit_tab(3, "串码：输入卡号或订单号")
        self.visit_tab(4, "设置")
        self.journal()
        self.sign_out()
        self.current = "done"

    # --- the contact sheet ----------------------------------------------------------------------

    def contact_sheet(self, failure=None):
        font_path = cjk_font()
        def font(size):
            if font_path:
                try:
                    return ImageFont.truetype(font_path, size, index=2 if font_path.endswith(".ttc") else 0)
                except OSError:
                    pass
            return ImageFont.load_default()
        caption_font, title_font = font(15), font(22)

        cell_w, pic_h, caption_h, gap, columns = 200, 356, 46, 14, 8
        entries = list(self.steps)
        if failure:
            entries.append(failure)
        pictures = []
        for entry in entries:
            path = os.path.join(self.out, entry["file"]) if entry.get("file") else None
            pic = None
            if path and os.path.exists(path):
                with Image.open(path) as shot:
                    pic = shot.convert("RGB")
            pictures.append(pic)

        # Steps in reading order; a wide picture (a dialog over the window) takes two cells.
        places, col, row = [], 0, 0
        for pic in pictures:
            span = 2 if pic is not None and pic.width > pic.height * 0.9 else 1
            if col + span > columns:
                col, row = 0, row + 1
            places.append((col, row, span))
            col += span
        rows = row + 1 if places else 1

        lines_of_notes = ["注意：" + zh for _, zh in self.notes]
        if failure:
            lines_of_notes.insert(0, "失败：%s — %s" % (failure["what"], failure["message"]))
        head = 64 + 26 * len(lines_of_notes)
        sheet = Image.new("RGB", (gap + columns * (cell_w + gap),
                                  head + rows * (pic_h + caption_h + gap) + gap), (235, 235, 238))
        draw = ImageDraw.Draw(sheet)
        when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
        title = "Korvane 商户 · 导览 %s · %d 步 · %s" % (
            when, len(self.steps), "失败" if failure else "全部完成")
        draw.text((gap, 18), title, fill=(180, 30, 30) if failure else (40, 40, 45), font=title_font)
        for k, line in enumerate(lines_of_notes):
            failed_line = failure is not None and k == 0
            draw.text((gap, 58 + 26 * k), line, fill=(190, 20, 20) if failed_line else (170, 90, 0),
                      font=caption_font)
        for entry, pic, (col, row, span) in zip(entries, pictures, places):
            x = gap + col * (cell_w + gap)
            y = head + row * (pic_h + caption_h + gap)
            w = span * cell_w + (span - 1) * gap
            draw.rectangle((x, y, x + w - 1, y + pic_h + caption_h - 1), fill="white")
            if pic is not None:
                scale = min(w / pic.width, pic_h / pic.height)
                pic = pic.resize((max(1, int(pic.width * scale)), max(1, int(pic.height * scale))),
                                 Image.LANCZOS)
                sheet.paste(pic, (x + (w - pic.width) // 2, y + (pic_h - pic.height) // 2))
            failed = entry is failure
            text = "%02d %s" % (entry["number"], entry["caption"])
            lines = wrap(draw, text, caption_font, w - 10)
            for k, line in enumerate(lines[:2]):
                draw.text((x + 5, y + pic_h + 4 + k * 20), line,
                          fill=(190, 20, 20) if failed else (30, 30, 35), font=caption_font)
            if failed:
                draw.rectangle((x, y, x + w - 1, y + pic_h + caption_h - 1), outline=(200, 20, 20), width=3)
        path = os.path.join(self.out, "contact-sheet.png")
        sheet.save(path)
        return path

    def write_steps(self, failure=None):
        data = {
            "steps": self.steps,
            "tabs": [t for t in TABS if t in self.tabs_seen],
            "codes": self.kinds_done,
            "notes": [en for en, _ in self.notes],
            "result": "failed" if failure else "passed",
        }
        if failure:
            data["failed"] = {"step": failure["what"], "message": failure["message"]}
        with open(os.path.join(self.out, "steps.json"), "w", encoding="utf-8") as f:
            json.dump(data, f, ensure_ascii=False, indent=2)


def wrap(draw, text, font, width):
    lines, line = [], ""
    for ch in text:
        if draw.textlength(line + ch, font=font) > width and line:
            lines.append(line)
            line = ch
        else:
            line += ch
    if line:
        lines.append(line)
    return lines


def cjk_font():
    try:
        found = subprocess.run(["fc-match", "-f", "%{file}", "Noto Sans CJK SC:style=Regular"],
                               capture_output=True, text=True).stdout.strip()
        if found and os.path.exists(found) and "CJK" in found:
            return found
    except FileNotFoundError:
        pass
    for path in ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                 "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc"):
        if os.path.exists(path):
            return path
    return None


def main():
    parser = argparse.ArgumentParser(description="Guided tour of the merchant client.")
    parser.add_argument("--server", required=True, help="the simulator's root (started with --control)")
    parser.add_argument("--display", default=os.environ.get("DISPLAY"), help="the X display")
    parser.add_argument("--out", required=True, help="folder for the pictures and the run's files")
    parser.add_argument("--code-tool", required=True, help="korvane-code")
    parser.add_argument("--sim-tool", required=True, help="korvane-platform-sim (for --print-demo)")
    parser.add_argument("--log", help="file the client's output is appended to")
    parser.add_argument("client", nargs=argparse.REMAINDER, help="-- the client's command")
    options = parser.parse_args()
    if options.client and options.client[0] == "--":
        options.client = options.client[1:]
    if not options.client:
        parser.error("the client's command is missing (after --)")
    if not options.display:
        parser.error("no X display (--display or DISPLAY)")
    if not shutil.which("xdotool"):
        sys.exit("tour: xdotool is missing (scripts/install-deps.sh installs it)")

    tour = Tour(options)

    def stop(signum, _frame):
        tour.stop_client()
        os._exit(128 + signum)
    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, stop)

    started = time.monotonic()
    failure = None
    status = 0
    try:
        tour.run()
    except ClientEnded as ended:
        code = ended.status
        if code < 0:
            try:
                name = signal.Signals(-code).name
            except ValueError:
                name = str(-code)
            how = "was ended by signal %d (%s)" % (-code, name)
        else:
            how = "exited with status %d" % code
        failure = {"what": tour.current, "message": "the client " + how}
        status = 128 - code if code < 0 else 1
    except StepFailed as problem:
        failure = {"what": tour.current, "message": str(problem)}
        status = 1
    except Exception as problem:   # whatever went wrong, the report and the clean-up must come
        traceback.print_exc()
        failure = {"what": tour.current, "message": "%s: %s" % (type(problem).__name__, problem)}
        status = 1

    failed_entry = None
    if failure:
        failed_entry = {"number": len(tour.steps) + 1, "id": "failed", "caption": "失败：" + failure["what"],
                        "what": failure["what"], "message": failure["message"]}
        try:
            if tour.client is not None and tour.client.poll() is None and tour.window:
                name = "%02d-failed.png" % failed_entry["number"]
                tour.grab(with_dialogs=True).save(os.path.join(tour.out, name))
                failed_entry["file"] = name
        except Exception:   # the picture of a failure is a bonus; the report must still come
            pass
    tour.stop_client()
    tour.write_steps(failure)
    sheet = tour.contact_sheet(failed_entry) if (tour.steps or failed_entry) else None

    took = time.monotonic() - started
    for en, _ in tour.notes:
        say("note: " + en)
    if sheet:
        say("%d steps, one picture each, in %s" % (len(tour.steps), tour.out))
        say("contact sheet: " + sheet)
    if failure:
        say("FAILED at step '%s': %s (after %.0f s)" % (failure["what"], failure["message"], took))
    else:
        say("tour complete in %.0f s: every tab, %d codes redeemed, journal exported to %s"
            % (took, len(tour.kinds_done), os.path.join(tour.out, "journal.csv")))
    return status


if __name__ == "__main__":
    sys.exit(main())
