#!/usr/bin/python3
"""The clients' pages driven in a real headless Chromium, as a clerk would use them.

Run by the C++ test beside this file, which prepares the database, starts caldrin-server and
passes what the path needs as a JSON file (the first argument). Prints one JSON object with what
the database must now show (the consultation ids seen, the report codes downloaded); exits 1 with
the failed check on stderr.
"""
import json
import os
import re
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

case = json.load(open(sys.argv[1], encoding="utf-8"))
base = case["base"]
javascript = case["javascript"]
downloads = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "downloads")
os.makedirs(downloads, exist_ok=True)
shots = case.get("shots", "")
failures = []
facts = {"consultations": [], "codes": []}


class Failed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failed(what)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = case.get("chromium", "/usr/bin/chromium")
    for a in ("--headless=new", "--disable-gpu", "--no-first-run", "--disable-sync",
              "--disable-background-networking", "--disable-component-update",
              "--disable-quic", "--window-size=1280,900"):
        options.add_argument(a)
    # Chromium will not start as root with its sandbox; only then is the sandbox left off.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    prefs = {"download.default_directory": downloads, "download.prompt_for_download": False}
    if not javascript:
        prefs["profile.managed_default_content_settings.javascript"] = 2
    options.add_experimental_option("prefs", prefs)
    driver = webdriver.Chrome(service=Service(case.get("chromedriver", "/usr/bin/chromedriver")),
                              options=options)
    driver.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    driver.set_page_load_timeout(20)
    driver.set_script_timeout(20)
    return driver


d = browser()
# While a page is being replaced, ChromeDriver may answer for the old one with a stale element
# or "Node with given id does not belong to the document": a wait reads again until it holds.
wait = WebDriverWait(d, 10, ignored_exceptions=(WebDriverException,))
axe_source = open(case["axe"], encoding="utf-8").read() if javascript else ""


def main_text():
    for _ in range(50):
        try:
            return d.find_element(By.TAG_NAME, "main").text
        except WebDriverException:  # the page was being replaced; read the new one
            time.sleep(0.1)
    return d.find_element(By.TAG_NAME, "main").text


def title_is(prefix):
    try:
        wait.until(lambda _: d.title.startswith(prefix + " - "))
    except TimeoutException:
        raise Failed("page title %r, expected %r" % (d.title, prefix))


def no_document_in_address(*numbers):
    for n in numbers:
        digits = re.sub(r"[^0-9A-Za-z]", "", n).upper()
        for where, text in (("address", d.current_url), ("title", d.title)):
            flat = re.sub(r"[^0-9A-Za-z]", "", urllib.parse.unquote(text)).upper()
            check(digits not in flat, "the document %s shows in the page's %s: %s" % (n, where, text))


def accessibility(name):
    """axe-core on the page as it stands; no serious or critical finding."""
    if not javascript:
        return
    d.execute_script(axe_source)
    found = d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']})"
        ".then(r => done(r.violations.map(v => ({id: v.id, impact: v.impact,"
        " nodes: v.nodes.map(n => n.target.join(' ')).slice(0, 3)}))))"
        ".catch(e => done([{id: 'axe-error', impact: 'critical', nodes: [String(e)]}]));")
    bad = [v for v in found if v["impact"] in ("serious", "critical")]
    check(not bad, "accessibility findings on %s: %s" % (name, json.dumps(bad)))
    facts.setdefault("axe", {})[name] = [v["id"] for v in found]


def screenshot(name):
    if not shots:
        return
    os.makedirs(shots, exist_ok=True)
    for width in (360, 1280, 1920):
        d.set_window_size(width, 900)
        height = d.execute_script("return document.documentElement.scrollHeight")
        d.set_window_size(width, max(600, min(height + 40, 4000)))
        # A page never scrolls sideways: it fits the phone's width.
        scroll = d.execute_script("return document.documentElement.scrollWidth")
        check(scroll <= width, "%s is %d px wide at %d px" % (name, scroll, width))
        d.save_screenshot(os.path.join(shots, "%s-%d.png" % (name, width)))
    d.set_window_size(1280, 900)


def page(name):
    """Every page: the accessibility check at a phone's width and a desk's, and its pictures."""
    d.set_window_size(360, 800)
    accessibility(name + "-360")
    d.set_window_size(1280, 900)
    accessibility(name)
    screenshot(name)


def type_into(element_id, text):
    field = d.find_element(By.ID, element_id)
    field.clear()
    field.send_keys(text)
    return field


def answered(party, name):
    """Consults a registered party: its answer shows what it must, under an address and a
    title without the number; the consultation's number is kept for the database's check."""
    consult(party["typed"], party.get("hint"))
    title_is("Resultado da consulta")
    text = main_text()
    for expected in party["shows"]:
        check(expected in text, "%r not in the answer:\n%s" % (expected, text))
    no_document_in_address(party["typed"])
    match = re.search(r"/consultas/(\d+)$", d.current_url)
    check(match, "the answer's address: " + d.current_url)
    facts["consultations"].append(int(match.group(1)))
    page(name)


def stale(element):
    try:
        element.is_enabled()
        return False
    except Exception:
        return True


def submit(field):
    """Enter in the field, as a clerk sends a form; waits until the field was replaced (a new
    page, or a new main part)."""
    field.send_keys(Keys.ENTER)
    try:
        wait.until(lambda _: stale(field))
    except TimeoutException:
        raise Failed("no answer to the form on " + d.current_url)


def hint():
    return d.find_element(By.ID, "documento-dica").text


def consult(number, expect_hint=None):
    """Types a number into Consultar and sends it; with JavaScript, checks the live hint and
    that the page was not reloaded."""
    field = type_into("documento", number)
    if javascript:
        if expect_hint is not None:
            check(hint() == expect_hint,
                  "hint %r for %r, expected %r" % (hint(), number, expect_hint))
        d.execute_script("window.caldrinSemRecarga = 1;")
    else:
        idle = d.find_element(By.ID, "documento-dica").get_attribute("data-padrao")
        check(hint() == idle, "the page's script ran with JavaScript off: %r" % hint())
    submit(field)
    wait.until(lambda _: d.find_elements(By.CSS_SELECTOR, "#resultado h2"))
    if javascript:
        check(d.execute_script("return window.caldrinSemRecarga === 1"),
              "the page was reloaded to consult " + number)


def log_in(code, password):
    type_into("codigo", code)
    field = type_into("senha", password)
    submit(field)


def fetch_pdf(link_text_part, known):
    links = [a for a in d.find_elements(By.CSS_SELECTOR, "a[href$='/relatorio']")
             if link_text_part in a.text]
    check(links, "no report link on " + d.title)
    before = set(os.listdir(downloads))
    links[0].click()
    deadline = time.time() + 15
    while time.time() < deadline:
        new = [f for f in set(os.listdir(downloads)) - before if not f.endswith(".crdownload")]
        if new:
            path = os.path.join(downloads, new[0])
            time.sleep(0.2)
            text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                                  text=True).stdout
            check(text.strip(), "the downloaded report %s has no text" % new[0])
            match = re.search(r"autenticidade:\s*([0-9A-Z]{4}(?:-[0-9A-Z]{4})+)", text)
            check(match, "no authenticity code in the report:\n" + text[:800])
            facts["codes"].append(match.group(1))
            for expected in known:
                check(expected in text, "%r is not in the report:\n%s" % (expected, text[:1500]))
            return match.group(1), text
        time.sleep(0.1)
    raise Failed("no report downloaded from " + d.current_url)


def http(method, path, body=None, cookie=None, headers=None):
    request = urllib.request.Request(base + path, method=method, data=body)
    if cookie:
        request.add_header("Cookie", cookie)
    for k, v in (headers or {}).items():
        request.add_header(k, v)
    opener = urllib.request.build_opener(NoRedirect)
    try:
        with opener.open(request, timeout=10) as r:
            return r.status, dict(r.headers), r.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as e:
        return e.code, dict(e.headers), e.read().decode("utf-8", "replace")


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def session_cookie():
    cookies = [c for c in d.get_cookies() if c["name"] == case["cookie"]]
    check(len(cookies) == 1, "session cookie: %r" % d.get_cookies())
    return cookies[0]


def run():
    registered, company = case["registered"], case["company"]
    # The root address opens Entrar.
    d.get(base + "/")
    title_is("Entrar")
    check(case["tradeName"] in d.find_element(By.TAG_NAME, "header").text, "no trade name")
    logo = d.find_elements(By.CSS_SELECTOR, "header img")
    check(logo and d.execute_script("return arguments[0].naturalWidth", logo[0]) > 0,
          "the desk's logo does not show")
    check(d.find_elements(By.CSS_SELECTOR, "footer a[href='/verificar']"), "no Verificar link")
    page("entrar")

    # Headers of a page: the browser's protections all asked for.
    status, headers, _ = http("GET", "/entrar")
    csp = headers.get("Content-Security-Policy", "")
    for part in ("default-src 'none'", "script-src 'self'", "frame-ancestors 'none'",
                 "form-action 'self'"):
        check(part in csp, "Content-Security-Policy lacks %r: %r" % (part, csp))
    check("unsafe-inline" not in csp, "inline script allowed: " + csp)
    check(headers.get("X-Content-Type-Options") == "nosniff", "X-Content-Type-Options")
    check(headers.get("X-Frame-Options") == "DENY", "X-Frame-Options")
    check(headers.get("Referrer-Policy") == "no-referrer", "Referrer-Policy")
    check("no-store" in headers.get("Cache-Control", ""), "Cache-Control")

    # Wrong password, then a code locked by five failures.
    log_in(case["code"], case["wrongPassword"])
    title_is("Entrar")
    check(case["refusedText"] in main_text(), "wrong password: " + main_text())
    page("entrar-recusado")
    for _ in range(5):
        log_in(case["lockedCode"], case["wrongPassword"])
    log_in(case["lockedCode"], case["lockedPassword"])
    title_is("Entrar")
    check(case["lockedText"] in main_text(), "locked code: " + main_text())

    # The right code and password open Consultar; the session cookie as it must be.
    log_in(case["code"], case["password"])
    title_is("Consultar")
    check(case["clientName"] in d.find_element(By.TAG_NAME, "header").text, "client not named")
    cookie = session_cookie()
    check(cookie["httpOnly"] and cookie.get("sameSite") == "Strict" and not cookie["secure"],
          "session cookie flags: %r" % cookie)
    page("consultar")

    # The hint's rule is the desk's: the script's verdict on many numbers equals the server's.
    if javascript:
        texts = [t for t, _ in case["documents"]]
        verdicts = d.execute_script(
            "return arguments[0].map(t => window.caldrinDocumento(t).state === 'valido')", texts)
        wrong = [(t, v) for (t, v), got in zip(case["documents"], verdicts) if v != got]
        check(not wrong, "the hint's check digits differ from the desk's on %r" % wrong[:5])

    # A registered CPF, typed with its punctuation.
    answered(registered, "resposta-cpf")
    code, _ = fetch_pdf("Baixar relatório", registered["report"])

    # Its code on the public page, reached from the page's own link.
    d.find_element(By.CSS_SELECTOR, "footer a[href='/verificar']").click()
    field = wait.until(lambda _: d.find_element(
        By.CSS_SELECTOR, "main input[type=text], main input:not([type])"))
    field.send_keys(code)
    field.send_keys(Keys.ENTER)
    wait.until(lambda _: case["verifiedText"] in main_text() or "não confere" in main_text())
    check(case["verifiedText"] in main_text(), "the report's code: " + main_text())
    page("verificar")

    # An alphanumeric CNPJ typed in small letters.
    d.get(base + "/")
    title_is("Consultar")
    answered(company, "resposta-cnpj")

    # Unregistered and invalid numbers.
    consult(case["unregistered"]["typed"], case["unregistered"].get("hint"))
    check(case["unregistered"]["message"] in main_text(), "unregistered: " + main_text())
    no_document_in_address(case["unregistered"]["typed"])
    page("nada-consta")
    consult(case["invalid"]["typed"], case["invalid"]["message"])
    check(case["invalid"]["message"] in main_text(), "invalid: " + main_text())
    check(d.find_element(By.ID, "documento").get_attribute("aria-invalid") == "true",
          "the invalid number's field is not marked")
    no_document_in_address(case["invalid"]["typed"])
    page("invalido")

    # A forged form, posted without the session's token (and with another's), is refused.
    sid = session_cookie()["value"]
    for fields in ({"documento": registered["typed"]},
                   {"documento": registered["typed"], "csrf": "0" * 64}):
        status, _, body = http("POST", "/consultar", urllib.parse.urlencode(fields).encode(),
                               "%s=%s" % (case["cookie"], sid),
                               {"Content-Type": "application/x-www-form-urlencoded"})
        check(status == 403, "a forged form got %d" % status)
        check(registered["shows"][0] not in body, "a forged form got the answer")

    # Minhas consultas: both answers, each with its report.
    d.find_element(By.LINK_TEXT, "Minhas consultas").click()
    title_is("Minhas consultas")
    text = main_text()
    check(registered["shows"][0] in text and company["shows"][0] in text,
          "Minhas consultas:\n" + text)
    page("minhas-consultas")
    fetch_pdf(company["shows"][0], [company["shows"][0]])

    # The keyboard alone reaches Sair (every control on the way shows where the focus is).
    d.get(base + "/minhas-consultas")
    reached = False
    for _ in range(40):
        ActionChains(d).send_keys(Keys.TAB).perform()
        active = d.switch_to.active_element
        if active.tag_name == "body":  # past the last control, before the first again
            continue
        outline = d.execute_script(
            "const s = getComputedStyle(arguments[0]); return s.outlineStyle + ' ' + s.outlineWidth",
            active)
        check(not outline.startswith("none") and not outline.endswith(" 0px"),
              "no visible focus on %s" % active.get_attribute("outerHTML")[:120])
        if active.tag_name == "button" and active.text == "Sair":
            reached = True
            break
    check(reached, "Sair cannot be reached by the keyboard")
    ActionChains(d).send_keys(Keys.ENTER).perform()
    title_is("Entrar")

    # The back button's page is refused once the session is over.
    d.back()
    time.sleep(0.3)
    check(d.title.startswith("Entrar - "), "after Sair, back shows %r" % d.title)
    check(case["clientName"] not in d.page_source, "after Sair, the client's page shows")
    status, _, _ = http("GET", "/minhas-consultas", cookie="%s=%s" % (case["cookie"], sid))
    check(status == 303, "the ended session still opens Minhas consultas (%d)" % status)


try:
    run()
except Failed as e:
    failures.append(str(e))
except Exception as e:  # a driver failure is a failed check too, with what was on the page
    failures.append("%s: %s (at %s)" % (type(e).__name__, str(e).splitlines()[0] if str(e) else "",
                                        d.current_url))
finally:
    d.quit()

if failures:
    sys.stderr.write("\n".join(failures) + "\n")
    sys.exit(1)
print(json.dumps(facts))
