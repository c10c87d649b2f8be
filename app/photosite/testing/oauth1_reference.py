#!/usr/bin/env python3
"""Signs requests with python3-oauthlib, for comparison with our signing.

Each input line: method TAB url TAB parameters TAB consumer secret TAB token
secret, the parameters as a form string (sent as the query of a GET or the
form body of a POST). Each output line: base string TAB signature."""
import sys
from urllib.parse import urlsplit

from oauthlib.oauth1.rfc5849 import signature


def sign(method, url, parameters, consumer_secret, token_secret):
    query = urlsplit(url).query
    body = parameters if method == "POST" else None
    if method != "POST":
        query = "&".join(p for p in (query, parameters) if p)
    params = signature.collect_parameters(uri_query=query, body=body, exclude_oauth_signature=True)
    base = signature.signature_base_string(method, signature.base_string_uri(url),
                                           signature.normalize_parameters(params))
    return base, signature.sign_hmac_sha1(base, consumer_secret, token_secret)


for line in sys.stdin.read().splitlines():
    method, url, parameters, consumer_secret, token_secret = line.split("\t")
    print("\t".join(sign(method, url, parameters, consumer_secret, token_secret)))
