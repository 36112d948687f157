#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/ (the script seeds are copies of
tests/scripts/*.orv). Run from anywhere; it replaces the seeds it writes."""
import io
import os
import shutil
import struct
import tarfile
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
corpus = os.path.join(here, "corpus")


def put(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# The script tests, as they are.
scripts = os.path.join(root, "tests", "scripts")
os.makedirs(os.path.join(corpus, "script"), exist_ok=True)
for name in sorted(os.listdir(scripts)):
    if name.endswith(".orv"):
        shutil.copyfile(os.path.join(scripts, name), os.path.join(corpus, "script", name))
put("script", "cp932.orv", "「こんにちは」を表示\r\nAは1+2\r\nAを表示\r\n".encode("cp932"))

# Expressions.
expressions = [
    "1+2*3", "(1+2)*3", "10÷3", "2^10", "-5 mod 3", "「あいう」&「えお」",
    "「あいうえお」の2から3文字抜き出し", "「a,b,c」の1", "今日", "現在時刻",
    "「3」を数値変換", "「1,2,3」の合計", "「x」が「x」", "1＝1かつ2＞1",
    "「{*n}」", "「キー=値」の「キー」", "文字数(「あいう」)", "1e308*10",
    "「」", "((((1))))", "「あ」の「い」の「う」", "0÷0", "9223372036854775807+1",
    "「2024/01/31」に1ヶ月加算", "「abc」を大文字変換", "「a」を「b」へ置換",
]
for i, e in enumerate(expressions):
    put("evaluate", "e%02d" % i, e)

# CSV, arrays and dictionaries.
readers = [
    "a,b,c\r\n1,2,3\r\n", '"a,1","b""2",c\r\n"multi\r\nline",x\r\n', 'old "quote" form,2\r\n',
    "あ、い，う,{//}{**}{*/}{*n}", "key\nk1=v1\r\nkey=value{/n}more\r\n=empty\r\n",
    "1,2,3,4.5,-6\r\n\r\n,,\r\n", '"unterminated,field\r\nnext',
]
for i, r in enumerate(readers):
    put("readers", "r%02d" % i, r)

# INI files: section, key, then the file.
inis = [
    "section\nkey\n[section]\r\nkey=value\r\n",
    "Sec\nKEY\n; comment\r\n[sec]\r\nkey = \"quoted\" \r\n[other]\r\nkey=2\r\n",
    "s\nk\n[s]\nk=1\n[s]\nk=2\n",
    "設定\n名前\n[設定]\r\n名前=値\r\n".encode("cp932"),
    "a\nb\nno section=1\r\n[a\r\nb=2\r\n[]\r\n=3\r\n",
]
for i, s in enumerate(inis):
    put("ini", "i%02d" % i, s)


# Packaged programs: containers alone, and behind a small ELF and PE image.
def start_script(text):
    data = text.replace("\r\n", "\x1e").encode("cp932")
    return "".join("%02X" % b for b in data)[::-1].encode()


def container(script, files):
    out = b"INFO:" + start_script(script)
    for name, data in files:
        out += b"//FILE:" + name.encode("cp932") + b"," + str(len(data)).encode() + b"/\\"
        out += data + b"/END/" + b"\0\0"
    return out


def elf64(payload_size=0):
    # An ELF header with no program or section headers: the image is the header itself.
    header = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9)
    header += struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, 0, 0, 0, 64, 56, 0, 64, 0, 0)
    return header


def pe32():
    # "MZ", the "PE" header at 0x40 and one section whose raw data ends at 0x200.
    mz = bytearray(64)
    mz[0:2] = b"MZ"
    struct.pack_into("<I", mz, 0x3C, 0x40)
    pe = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 0xE0, 0x102)
    optional = bytes(0xE0)
    section = b".text\0\0\0" + struct.pack("<IIIIIIHHI", 0x100, 0x1000, 0x100, 0x100, 0, 0, 0, 0, 0)
    image = bytes(mz) + pe + optional + section
    return image + bytes(0x200 - len(image))


packaged = container("「こんにちは」を表示\r\n終わり", [("data.txt", b"abc"), ("pics/b.dat", b"\0\1\2")])
put("packaged", "container", packaged)
put("packaged", "empty_script", container("", [("a", b"")]))
put("packaged", "elf", elf64() + packaged)
put("packaged", "pe", pe32() + container("表示", []))
put("packaged", "damaged", b"INFO:0A//FILE:x,99/\\short")


# Archives: zip and tar in their forms; links and folders inside.
def zip_bytes(entries, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", method) as z:
        for name, data in entries:
            z.writestr(name, data)
    return buf.getvalue()


def tar_bytes(entries, mode="w"):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode=mode) as t:
        for name, data, kind, link in entries:
            info = tarfile.TarInfo(name)
            info.type = kind
            info.linkname = link
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    return buf.getvalue()


put("archive", "plain.zip", zip_bytes([("a.txt", b"hello"), ("dir/b.txt", b"x" * 100)]))
put("archive", "stored.zip", zip_bytes([("名前.txt", b"abc")], zipfile.ZIP_STORED))
links = [
    ("dir", b"", tarfile.DIRTYPE, ""),
    ("dir/f", b"data", tarfile.REGTYPE, ""),
    ("l", b"", tarfile.SYMTYPE, "dir/f"),
    ("p", b"", tarfile.SYMTYPE, "q/.."),
    ("h", b"", tarfile.LNKTYPE, "dir/f"),
]
put("archive", "links.tar", tar_bytes(links))
put("archive", "plain.tgz", tar_bytes([("a", b"abc" * 50, tarfile.REGTYPE, "")], "w:gz"))
put("archive", "plain.tbz", tar_bytes([("a", b"abc", tarfile.REGTYPE, "")], "w:bz2"))

# HTTP responses: with a length, without one, chunked, cut short, redirected, damaged.
responses = {
    "length": b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/html; charset=utf-8\r\n\r\nhello",
    "no-length": b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end",
    "chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3;x=1\r\nabc\r\n0\r\nTrailer: t\r\n\r\n",
    "cut": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
    "overflow": b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabcd",
    "two-lengths": b"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
    "redirect": b"HTTP/1.1 302 Found\r\nLocation: /f\r\nContent-Length: 0\r\n\r\n",
    "status-404": b"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!",
    "http10": b"HTTP/1.0 200 OK\r\n\r\n\x82\xa0\x82\xa2",
    "not-http": b"SSH-2.0-OpenSSH\r\n",
    "continue": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
}
for name, data in responses.items():
    put("http", name, data)

# Archive entry descriptions: a type byte, a name, a link target (each ending in a zero
# byte), a content length and the content.
def entry(kind, name, link=b"", content=b""):
    return bytes([kind]) + name + b"\0" + link + b"\0" + bytes([len(content)]) + content

put("archive_entries", "kinds",
    entry(0, b"a.txt", content=b"abc") + entry(1, b"dir") + entry(2, b"l", b"a.txt")
    + entry(3, b"disk") + entry(4, b"null") + entry(5, b"fifo") + entry(6, b"sock")
    + entry(0x40, b"hard", b"a.txt"))
put("archive_entries", "escapes",
    entry(2, b"up", b"..") + entry(0, b"up/x", content=b"x") + entry(2, b"abs", b"/etc")
    + entry(0x40, b"h", b"../outside") + entry(0x80, b"setuid", content=b"#!/bin/sh\n"))
