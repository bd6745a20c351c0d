"""Serves a folder over HTTP on 127.0.0.1 for the update tests; prints its port, then serves.

Files beside a served file NAME change how NAME is served:
  NAME.length    announce that length for NAME and close the connection after sending what NAME
                 really holds (a download cut short, or one too large);
  NAME.redirect  answer 302 with this address as Location;
  NAME.slow      send NAME one byte every 0.2 s;
  NAME.endless   send bytes without end and without a length.
"""
import http.server
import os
import sys
import time

root = sys.argv[1]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.translate_path(self.path)
        try:
            if self.special(path):
                return
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        super().do_GET()

    def special(self, path):
        if os.path.isfile(path + '.redirect'):
            with open(path + '.redirect') as f:
                self.send_response(302)
                self.send_header('Location', f.read().strip())
                self.send_header('Content-Length', '0')
                self.end_headers()
            return True
        if os.path.isfile(path + '.endless'):
            self.send_response(200)
            self.end_headers()
            self.close_connection = True
            chunk = b'1.2.0|' * 10000
            while True:
                self.wfile.write(chunk)
        if not os.path.isfile(path):
            return False
        with open(path, 'rb') as f:
            data = f.read()
        if os.path.isfile(path + '.slow'):
            self.send_response(200)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            for i in range(len(data)):
                self.wfile.write(data[i:i + 1])
                self.wfile.flush()
                time.sleep(0.2)
            return True
        if os.path.isfile(path + '.length'):
            with open(path + '.length') as f:
                length = f.read().strip()
            self.send_response(200)
            self.send_header('Content-Length', length)
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
            return True
        return False


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
