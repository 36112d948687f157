"""A small web site on loopback for the browser test: two pages that link to each other.
Prints the port it listens on, then serves until it is killed."""
import http.server
import sys

PAGES = {
    "/first.html": "<html><head><title>最初のページ</title></head>"
                   "<body><p>ようこそ、ここは最初のページです。</p>"
                   "<a href='second.html'>次へ</a></body></html>",
    "/second.html": "<html><head><title>二番目のページ</title></head>"
                    "<body><p>二番目です。</p></body></html>",
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        page = PAGES.get(self.path)
        body = (page or "not here").encode("utf-8")
        self.send_response(200 if page else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
sys.stdout.close()
server.serve_forever()
