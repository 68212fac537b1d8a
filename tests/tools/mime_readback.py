"""What Python's email package reads back in a mail the program wrote, for
the MIME writer's tests. For the mail file named on the command line, one
line each, every text as hex of its UTF-8:
  FROM <display name>            (when there is a From field)
  SUBJECT <subject>
  TO <the addresses, ", " between>
  TEXT <the text part>
  FILE <filename> <name parameter> <hex of the bytes>
  DEFECT <what the parser found wrong>   (for each, on any part)
"""
import email
import email.header
import email.policy
import sys


def hx(text):
    return text.encode("utf-8").hex() or "-"


with open(sys.argv[1], "rb") as f:
    mail = email.message_from_bytes(f.read(), policy=email.policy.default)
if mail["From"] is not None:
    print("FROM", hx(mail["From"].addresses[0].display_name))
print("SUBJECT", hx(str(mail["Subject"])))
print("TO", hx(", ".join(a.addr_spec for a in mail["To"].addresses)))
for part in mail.walk():
    for defect in part.defects:
        print("DEFECT", type(defect).__name__)
    if part.is_multipart():
        continue
    if part.get_filename() is None:
        print("TEXT", hx(part.get_content()))
    else:
        raw = part.get_param("name", header="content-type")
        name = str(email.header.make_header(email.header.decode_header(str(raw))))
        print("FILE", hx(part.get_filename()), hx(name), part.get_payload(decode=True).hex() or "-")
