#!/usr/bin/python3
"""A pointer for a Wayland compositor that has no input devices (a headless sway): moves
and clicks through the compositor's virtual-pointer protocol, as a user's mouse would.

    wayland_pointer.py SOCKET WIDTH HEIGHT COMMAND...

COMMAND is "move X Y" (absolute, on a layout of WIDTH x HEIGHT), "click" (the left button),
or "sleep SECONDS". The pointer stays while the commands run and goes when they end.
"""
import socket
import struct
import sys
import time

BUTTON_LEFT = 0x110


class Connection:
    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.last_id = 1  # the display
        self.pending = b""

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, target, opcode, payload=b""):
        header = struct.pack("<II", target, ((8 + len(payload)) << 16) | opcode)
        self.socket.sendall(header + payload)

    def events(self):
        while True:
            while len(self.pending) >= 8:
                target, word = struct.unpack_from("<II", self.pending)
                size = word >> 16
                if len(self.pending) < size:
                    break
                yield target, word & 0xFFFF, self.pending[8:size]
                self.pending = self.pending[size:]
            chunk = self.socket.recv(65536)
            if not chunk:
                raise SystemExit("the compositor closed the connection")
            self.pending += chunk


def wire_string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, at):
    (length,) = struct.unpack_from("<I", payload, at)
    text = payload[at + 4 : at + 4 + length - 1].decode()
    return text, at + 4 + length + (-length % 4)


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    commands = sys.argv[4:]
    wl = Connection(path)
    registry = wl.new_id()
    wl.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    done = wl.new_id()
    wl.send(1, 0, struct.pack("<I", done))  # wl_display.sync
    offered = {}
    for target, opcode, payload in wl.events():
        if target == registry and opcode == 0:  # wl_registry.global
            (name,) = struct.unpack_from("<I", payload)
            interface, _ = read_string(payload, 4)
            offered[interface] = name
        elif target == done:
            break

    def bind(interface):
        if interface not in offered:
            raise SystemExit(f"the compositor offers no {interface}")
        new = wl.new_id()
        args = struct.pack("<I", offered[interface]) + wire_string(interface)
        wl.send(registry, 0, args + struct.pack("<II", 1, new))
        return new

    seat = bind("wl_seat")
    manager = bind("zwlr_virtual_pointer_manager_v1")
    pointer = wl.new_id()
    wl.send(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer

    def now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def frame():
        wl.send(pointer, 4)

    while commands:
        command = commands.pop(0)
        if command == "move":
            x, y = int(commands.pop(0)), int(commands.pop(0))
            wl.send(pointer, 1, struct.pack("<IIIII", now(), x, y, width, height))
            frame()
        elif command == "click":
            for state in (1, 0):  # pressed, released
                wl.send(pointer, 2, struct.pack("<III", now(), BUTTON_LEFT, state))
                frame()
        elif command == "sleep":
            time.sleep(float(commands.pop(0)))
        else:
            raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main()
