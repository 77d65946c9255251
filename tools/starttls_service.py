#!/usr/bin/env python3
"""A service in the manner of SMTP on 127.0.0.1, to try Start TLS Now against.

    tools/starttls_service.py PORT CERTIFICATE.pem KEY.pem

It greets with "220", answers each line with "250 " and the line, "STARTTLS" with
"220 Go ahead" and then a TLS handshake on the same connection, and "QUIT" with "221 Bye",
closing. One connection at a time, until interrupted.
"""

import socket
import ssl
import sys


def serve(connection, context):
    stream = connection
    reader = stream.makefile("rb")
    stream.sendall(b"220 kelvaro example service ready\r\n")
    while line := reader.readline():
        command = line.strip().upper()
        if command == b"STARTTLS" and stream is connection:
            stream.sendall(b"220 Go ahead\r\n")
            stream = context.wrap_socket(connection, server_side=True)
            reader = stream.makefile("rb")
        elif command == b"QUIT":
            stream.sendall(b"221 Bye\r\n")
            break
        else:
            stream.sendall(b"250 " + line.rstrip(b"\r\n") + b"\r\n")
    # Over TLS the end is said (close_notify), so that a client can tell it from a cut.
    if stream is not connection:
        try:
            stream.unwrap()
        except (OSError, ssl.SSLError):
            pass
    stream.close()


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: starttls_service.py PORT CERTIFICATE.pem KEY.pem")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    with socket.create_server(("127.0.0.1", int(sys.argv[1])), reuse_port=False) as listener:
        while True:
            connection, _ = listener.accept()
            try:
                serve(connection, context)
            except (OSError, ssl.SSLError) as error:
                print(f"starttls_service: {error}", file=sys.stderr)
            connection.close()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
