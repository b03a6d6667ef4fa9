#!/usr/bin/env python3
"""A throw-away RFC 3161 timestamp server for the package test
(scripts/test-msi.sh): answers every POSTed timestamp query with
`openssl ts -reply` under the given configuration, on 127.0.0.1 and a port
the system picks, which it writes to PORT-FILE once it listens.

Usage: timestamp-server.py OPENSSL-TS-CONFIG PORT-FILE
"""
import http.server
import os
import subprocess
import sys

config, port_file = sys.argv[1], sys.argv[2]


class TimestampAnswer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        reply = subprocess.run(
            ["openssl", "ts", "-reply", "-config", config, "-queryfile", "/dev/stdin",
             "-out", "/dev/stdout"],
            input=query, capture_output=True, check=True).stdout
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), TimestampAnswer)
# Written whole, then renamed, so that a reader never sees half a number.
with open(port_file + ".part", "w") as port:
    port.write(str(server.server_address[1]))
os.rename(port_file + ".part", port_file)
server.serve_forever()
