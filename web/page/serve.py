#!/usr/bin/env python3
"""Serves the page's bundle the way docs/web.md asks of any host: the precompressed copy a
browser accepts (.br, else .gz) with Content-Encoding and Vary, the right Content-Type
(application/wasm for the program), and Cache-Control: no-cache with an ETag, so a browser
always asks whether a file changed and gets a 304 when not.
  serve.py DIR [--port N] [--bind ADDR]"""
import argparse
import email.utils
import http.server
import os
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.json': 'application/json',
    '.png': 'image/png',
    '.rec': 'text/plain; charset=utf-8',
}


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):
        if os.environ.get('BALLMAZE_SERVE_LOG'):
            super().log_message(fmt, *args)

    def do_HEAD(self):
        self.serve(head=True)

    def do_GET(self):
        self.serve(head=False)

    def serve(self, head):
        name = self.path.split('?', 1)[0].split('#', 1)[0]
        name = 'index.html' if name in ('', '/') else name.lstrip('/')
        path = os.path.realpath(os.path.join(self.root, name))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path) \
                or path.endswith(('.gz', '.br')):
            self.send_error(404)
            return
        accept = self.headers.get('Accept-Encoding', '')
        encodings = [e.split(';')[0].strip() for e in accept.split(',')]
        body_path, encoding = path, None
        for enc, ext in (('br', '.br'), ('gzip', '.gz')):
            if enc in encodings and os.path.isfile(path + ext) \
                    and os.path.getmtime(path + ext) >= os.path.getmtime(path):
                body_path, encoding = path + ext, enc
                break
        st = os.stat(body_path)
        etag = '"%x-%x%s"' % (int(st.st_mtime_ns), st.st_size, '-' + encoding if encoding else '')
        compressible = os.path.isfile(path + '.gz')
        if self.headers.get('If-None-Match') == etag:
            self.send_response(304)
            self.send_header('ETag', etag)
            self.send_header('Cache-Control', 'no-cache')
            if compressible:
                self.send_header('Vary', 'Accept-Encoding')
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        self.send_response(200)
        self.send_header('Content-Type', TYPES.get(os.path.splitext(path)[1], 'application/octet-stream'))
        if encoding:
            self.send_header('Content-Encoding', encoding)
        if compressible:
            self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Content-Length', str(st.st_size))
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('ETag', etag)
        self.send_header('Last-Modified', email.utils.formatdate(st.st_mtime, usegmt=True))
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if not head:
            with open(body_path, 'rb') as f:
                self.wfile.write(f.read())
            if os.environ.get('BALLMAZE_SERVE_BYTES'):
                # What a page costs to load (web/tests/budgets.mjs adds these up).
                print('sent %s %d' % (name, st.st_size), file=sys.stderr, flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('dir')
    ap.add_argument('--port', type=int, default=8080)
    ap.add_argument('--bind', default='127.0.0.1')
    a = ap.parse_args()
    Handler.root = a.dir
    server = http.server.ThreadingHTTPServer((a.bind, a.port), Handler)
    # The port chosen (with --port 0, a free one), for whoever started the server.
    print('serving http://%s:%d/' % server.server_address[:2], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    sys.exit(main())
