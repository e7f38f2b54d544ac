#!/usr/bin/python3
"""The public check page /verificar in a headless Chromium (Debian's chromium and
chromium-driver through python3-selenium), by keyboard alone, in the desk's band (its trade
name in the header and the title, the link to the clients' entry): the form gets the focus, the code
is typed, Enter sends it; a valid code shows "Código confere" with the number masked, an invalid
one "Código não confere"; the same with Tab to the button and Space. No JavaScript is needed
(the page has none, and the browser runs with it switched off).

Usage: verificar_browser.py ADDRESS VALID_CODE MASKED_NUMBER TRADE_NAME
Exit status 0 when every check holds; the faults are printed otherwise.
"""
import os
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    options.add_argument("--headless=new")
    options.add_argument("--disable-gpu")
    options.add_argument("--window-size=1280,900")
    # The page must work without JavaScript.
    options.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def replaced(element):
    """True once the page that held the element is gone. While a form's answer replaces the page,
    ChromeDriver may report the old node as not belonging to the document rather than as stale:
    both mean it was replaced."""
    def gone(_):
        try:
            element.is_enabled()
            return False
        except WebDriverException:
            return True
    return gone


def answer(driver):
    """The answer's text, read once the new page is there."""
    wait = WebDriverWait(driver, 10, ignored_exceptions=(WebDriverException,))
    return wait.until(lambda d: d.find_element(By.ID, "resultado"))


def main():
    address, code, masked, trade_name = sys.argv[1:5]
    faults = []
    driver = browser()
    try:
        driver.get(address + "/verificar")
        if driver.title != "Verificar autenticidade - " + trade_name:
            faults.append(f"title {driver.title!r}")
        band = driver.find_element(By.CSS_SELECTOR, "header .fantasia").text
        if band != trade_name:
            faults.append(f"the band shows {band!r}")
        if not driver.find_elements(By.CSS_SELECTOR, "header nav a[href='/entrar']"):
            faults.append("the band has no way to the clients' entry")
        field = driver.switch_to.active_element
        if field.get_attribute("id") != "codigo":
            faults.append("the code field does not have the focus on opening")
        label = driver.find_element(By.CSS_SELECTOR, "label[for=codigo]").text
        if label != "Código de autenticidade":
            faults.append(f"label {label!r}")
        # A valid code, typed and sent with Enter.
        field.send_keys(code.lower())
        field.send_keys(Keys.ENTER)
        WebDriverWait(driver, 10).until(replaced(field))
        shown = answer(driver)
        result = shown.text
        text = driver.find_element(By.TAG_NAME, "main").text
        if result != "Código confere":
            faults.append(f"valid code answered {result!r}")
        if masked not in text:
            faults.append(f"the masked number {masked!r} is not shown: {text!r}")
        # An invalid code: the field keeps the typed text; Tab to the button, Space presses it.
        field = driver.switch_to.active_element
        if field.get_attribute("id") != "codigo":
            faults.append("the code field does not have the focus after an answer")
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys("ABCD-EFGH-JKLM-NPQR-STUV")
        field.send_keys(Keys.TAB)
        button = driver.switch_to.active_element
        if button.tag_name != "button" or button.text != "Conferir":
            faults.append(f"Tab from the field reaches {button.tag_name} {button.text!r}")
        button.send_keys(Keys.SPACE)
        WebDriverWait(driver, 10).until(replaced(shown))
        result = answer(driver).text
        if result != "Código não confere":
            faults.append(f"invalid code answered {result!r}")
        if "ABCD-EFGH-JKLM-NPQR-STUV" != driver.find_element(By.ID, "codigo").get_attribute("value"):
            faults.append("the typed code is not kept in the field")
    finally:
        driver.quit()
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
