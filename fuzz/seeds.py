#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/. Run by hand after changing a target's input format.
The campaign-* files beside the seeds are inputs that a long fuzzing campaign added; this
script leaves them as they are.

upload_document and service_answer read their input with FuzzedDataProvider, which takes
integers from the end of the input and byte strings from its front; the helpers here spell
values in that order.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DAY = 86400


class Tail:
    """Values consumed from the end of the input, in consumption order."""

    def __init__(self):
        self.consumed = []

    def int_in_range(self, value, low, high):
        span, r = high - low, value - low
        assert 0 <= r <= span
        count, offset = 0, 0
        while offset < 64 and (span >> offset) > 0:
            count, offset = count + 1, offset + 8
        self.consumed += [(r >> (8 * (count - 1 - i))) & 0xFF for i in range(count)]

    def bool(self, value):
        self.int_in_range(1 if value else 0, 0, 255)

    def bytes(self, front=b""):
        return front + bytes(reversed(self.consumed))


def write(target, name, data):
    with open(os.path.join(HERE, "corpus", target, name), "wb") as out:
        out.write(data)


# --- upload_document: kinds as numbered in upload_document.cpp -------------------------
TABLES = ["dailyMetric", "hrSample", "rrInterval", "sleepSession", "workout"]
COLUMNS = {"dailyMetric": 16, "hrSample": 2, "rrInterval": 2, "sleepSession": 6, "workout": 8}


def small(t, v):
    t.int_in_range(3, 0, 11)
    t.int_in_range(v, -5, 2000)


def ts(t, seconds_before_now):
    t.int_in_range(2, 0, 11)
    t.int_in_range(seconds_before_now, -DAY, 15 * DAY)


def day(t, index):
    t.int_in_range(8, 0, 11)
    t.int_in_range(index, 0, 13)


def device(t, index):
    t.int_in_range(9, 0, 11)
    t.int_in_range(index, 0, 3)


def stages(t, deep, light, rem, awake):
    t.int_in_range(10, 0, 11)
    for value in (deep, light, rem, awake):
        t.bool(True)
        t.int_in_range(0, 0, 5)
        t.int_in_range(value, -100, 900)


def special(t, index):
    t.int_in_range(4, 0, 11)
    t.int_in_range(index, 0, 14)


def table(t, name):
    t.int_in_range(TABLES.index(name), 0, 4)


def upload_seeds():
    t = Tail()
    table(t, "dailyMetric")
    device(t, 0)
    day(t, 12)
    for v in (420, 91, 80, 90, 250, 52, 61, 66, 12, 97, 1, 15, 300, 400):
        small(t, v)
    for i in range(3):
        table(t, "hrSample")
        ts(t, DAY + 3600 * i)
        small(t, 55 + i)
        table(t, "rrInterval")
        ts(t, DAY + 3600 * i)
        small(t, 380 + i)
    write("upload_document", "daily_and_samples", t.bytes())

    t = Tail()
    table(t, "sleepSession")
    ts(t, 2 * DAY)
    ts(t, 2 * DAY - 8 * 3600)
    small(t, 92)
    small(t, 50)
    small(t, 60)
    stages(t, 80, 250, 90, 20)
    table(t, "workout")
    ts(t, 3 * DAY)
    ts(t, 3 * DAY - 3600)
    device(t, 2)  # a text sport
    for v in (400, 140, 180, 12, 350):
        small(t, v)
    write("upload_document", "sleep_and_workout", t.bytes())

    t = Tail()
    for name in TABLES:
        table(t, name)
        for i in range(COLUMNS[name]):
            special(t, i % 15)
    write("upload_document", "special_reals", t.bytes())


# --- service_answer ---------------------------------------------------------------------
def answer(name, status, body, present=True, truncated=False):
    t = Tail()
    t.bool(True)  # status in 0..999
    t.int_in_range(status, 0, 999)
    t.bool(present)
    t.bool(truncated)
    write("service_answer", name, t.bytes(body))


def answer_seeds():
    answer("ok", 200, b'{"inserted":{"daily":3,"sleep":1,"workouts":2}}')
    answer("created_fractions", 201, b'{"inserted":{"daily":1.9,"sleep":-2.5,"workouts":true}}')
    answer("no_content", 204, b"", present=False)
    answer("rate_limited", 429, b"slow down")
    answer("server_error", 500, "e\u0301 \U0001F469\u200D\U0001F4BB ".encode() * 30)
    answer("bad_utf8", 502, b"bad \xff\xfe bytes")
    answer("control", 503, b"\x1b]0;title\x07red")
    answer("cut", 200, b'{"inserted":{"daily":7}}\xe2\x82', truncated=True)


# --- stages_json and config_reader: plain text ------------------------------------------
def text_seeds():
    for name, text in {
        "full": '{"deep":80,"light":250,"rem":90,"awake":20}',
        "fractions": '{"deep":80.9,"light":-0.5,"rem":1e2,"awake":2.5}',
        "kinds": '{"deep":"80","light":null,"rem":true,"awake":[1]}',
        "huge": '{"deep":1e308,"light":1e308,"rem":-1e308,"awake":18446744073709551615}',
        "nested": '{"deep":{"deep":{"deep":1}}}',
        "array": "[80,250,90,20]",
    }.items():
        write("stages_json", name, text.encode())
    for name, text in {
        "full": '{"apiUrl":"https://api.example","deviceName":"Vantorel Strap",'
        '"lastSync":{"at":"2026-12-21T12:00:00Z","inserted":{"daily":14,"sleep":13,'
        '"workouts":4}},"pairedAt":"2026-12-01T08:00:00Z","token":"vth_x"}',
        "empty": "{}",
        "unknown": '{"z":[1,2.5,-0,1e400,"\\u00e9\\ud83d\\ude00"],"a":{"b":null},"token":7}',
        "array": "[]",
        "broken": '{"token":"x"',
        "bom": '\ufeff{"token":"x"}',
        "nul": '{"token":"x"}\0',
        "big_integer": '{"n":123456789012345678901234567890,"m":-1e400}',
    }.items():
        write("config_reader", name, text.encode())


if __name__ == "__main__":
    upload_seeds()
    answer_seeds()
    text_seeds()
