#!/usr/bin/env python3
"""The Linux side of sdk_bridge.exe: runs the bash stand-in (or this machine's keytool) for a
Windows program under Wine, streaming its output back and ending with its exit code. Windows paths
(C:\\..., Z:\\...) in the working directory, the arguments and the QUELVO_* environment become the
Linux paths behind Wine's drives.

    sdk_runner.py PORT
"""
import os
import re
import signal
import socket
import socketserver
import struct
import subprocess
import sys
import threading

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PREFIX = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
DRIVE = re.compile(r"^([A-Za-z]):[\\/]?(.*)$", re.S)


def unix_path(text):
    match = DRIVE.match(text)
    if not match:
        return text
    root = os.path.realpath(os.path.join(PREFIX, "dosdevices", match.group(1).lower() + ":"))
    rest = match.group(2).replace("\\", "/")
    return os.path.join(root, rest) if rest else root


def drive_roots():
    """The Linux folders behind the caller's drive letters, but Z: (the whole Linux tree)."""
    devices = os.path.join(PREFIX, "dosdevices")
    roots = []
    for name in sorted(os.listdir(devices)) if os.path.isdir(devices) else []:
        if len(name) == 2 and name[1] == ":" and name[0] != "z":
            root = os.path.realpath(os.path.join(devices, name)).encode()
            if root != b"/":
                roots.append((root, name.upper().encode()))
    return roots


DRIVE_ROOTS = drive_roots()


def windows_paths(data):
    """The caller's own drive letters back into the stand-in's messages."""
    for root, letter in DRIVE_ROOTS:
        data = data.replace(root, letter)
    return data


def read_exact(stream, size):
    data = b""
    while len(data) < size:
        chunk = stream.recv(size - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        count = struct.unpack(">I", read_exact(sock, 4))[0]
        strings = []
        for _ in range(count):
            size = struct.unpack(">I", read_exact(sock, 4))[0]
            strings.append(read_exact(sock, size).decode("utf-8", "replace"))
        split = strings.index("", 1)
        cwd, tool, arguments = unix_path(strings[0]), strings[1], strings[2:split]
        environment = dict(os.environ)
        for entry in strings[split + 1:]:
            name, _, value = entry.partition("=")
            if name.startswith("QUELVO_"):
                environment[name] = value if "PASSWORD" in name else unix_path(value)
        # The stand-in lists the devices of the host its caller runs on.
        environment["QUELVO_FAKE_SDK_HOST"] = "windows"
        program = os.path.join(TOOLS, tool) if tool in ("flutter", "dart") else tool
        lock = threading.Lock()

        def send(kind, data):
            with lock:
                sock.sendall(kind + struct.pack(">I", len(data)) + data)

        try:
            child = subprocess.Popen([program] + [unix_path(a) for a in arguments], cwd=cwd,
                                     env=environment, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
        except OSError as error:
            send(b"e", f"sdk_runner: {program}: {error}\n".encode())
            send(b"x", b"127")
            return

        def pump(stream, kind):
            for chunk in iter(lambda: stream.read1(65536), b""):
                send(kind, windows_paths(chunk))

        pumps = [threading.Thread(target=pump, args=(child.stdout, b"o")),
                 threading.Thread(target=pump, args=(child.stderr, b"e"))]
        for pump_thread in pumps:
            pump_thread.start()
        # The Windows side gone (its process stopped): end the stand-in with its children.
        def watch():
            try:
                sock.recv(1)
            except OSError:
                pass
            if child.poll() is None:
                os.killpg(child.pid, signal.SIGTERM)
        threading.Thread(target=watch, daemon=True).start()
        for pump_thread in pumps:
            pump_thread.join()
        code = child.wait()
        try:
            send(b"x", str(code if code >= 0 else 128 - code).encode())
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


if __name__ == "__main__":
    with Server(("127.0.0.1", int(sys.argv[1])), Handler) as server:
        server.serve_forever()
