"""Serves a folder over HTTP on 127.0.0.1 for the update tests; prints its port, then serves.

A file NAME.length beside NAME makes the server announce that length for NAME and close the
connection after sending what NAME really holds (a download cut short, or one too large).
"""
import http.server
import os
import sys

root = sys.argv[1]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        announced = path + '.length'
        if os.path.isfile(path) and os.path.isfile(announced):
            with open(path, 'rb') as f:
                data = f.read()
            with open(announced) as f:
                length = f.read().strip()
            self.send_response(200)
            self.send_header('Content-Length', length)
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return
        super().do_GET()


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
