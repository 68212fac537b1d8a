"""What Python's email package reads in received mails, for the MIME parser's
tests: for every mail file named on the command line, the text of its first
leaf when that is text (in code page 932) and each further leaf's file name
and decoded bytes.

Output, per mail:
  MAIL <file>
  BODY <hex> | NOBODY
  ATT <hex of the name in cp932, or -> <hex of the bytes>
  SUBJECT <hex in cp932> | FROMNAME <hex in cp932> (as the modern policy reads
  them: every charset, quoted names without quotes; only when present)
Text leaves of ISO-2022-JP (or no charset) that are not base64 or
quoted-printable are given in cp932, as the program saves them; ISO-2022-JP
is read with its half-width katakana (ESC ( I).
"""
import email
import email.header
import email.policy
import sys

JIS = (None, "us-ascii", "iso-2022-jp")
JIS_CODEC = "iso2022_jp_ext"


def text_of(part):
    payload = part.get_payload(decode=True) or b""
    charset = part.get_content_charset()
    codec = JIS_CODEC if charset in JIS else charset
    return payload.decode(codec, "replace").encode("cp932", "replace")


def name_of(part):
    name = part.get_filename()
    if name is None:
        return "-"
    if "=?" in name:
        name = str(email.header.make_header(email.header.decode_header(name)))
    return name.encode("cp932", "replace").hex()


def data_of(part):
    payload = part.get_payload(decode=True) or b""
    cte = part.get("Content-Transfer-Encoding", "7bit").lower()
    if part.get_content_maintype() == "text" and part.get_content_charset() in JIS \
            and cte not in ("base64", "quoted-printable"):
        return payload.decode(JIS_CODEC, "replace").encode("cp932", "replace")
    return payload


def headers_of(data):
    mail = email.message_from_bytes(data, policy=email.policy.default)
    if mail["Subject"] is not None:
        print("SUBJECT", str(mail["Subject"]).strip().encode("cp932", "replace").hex())
    if mail["From"] is not None and mail["From"].addresses:
        address = mail["From"].addresses[0]
        print("FROMNAME", (address.display_name or address.addr_spec).encode("cp932", "replace").hex())


for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    mail = email.message_from_bytes(data, policy=email.policy.compat32)
    leaves = [p for p in mail.walk() if not p.is_multipart()]
    print("MAIL", path)
    if leaves and leaves[0].get_content_maintype() == "text":
        print("BODY", text_of(leaves[0]).hex())
        leaves = leaves[1:]
    else:
        print("NOBODY")
    for leaf in leaves:
        print("ATT", name_of(leaf), data_of(leaf).hex())
    headers_of(data)
