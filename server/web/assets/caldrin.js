// The pages work without this file; with it the document field says while typing whether the
// check digits are right, and a consultation is answered without reloading the page.
"use strict";

(function () {
  // Modulus 11 as the desk computes it: a position's value is its character code minus 48
  // (digits keep their values, "A" counts 17); weights run down to 2 and, for a CNPJ, wrap to 9.
  function checkDigit(chars, firstWeight, wrapTo) {
    let sum = 0;
    let weight = firstWeight;
    for (const c of chars) {
      sum += (c.charCodeAt(0) - 48) * weight;
      weight = weight === 2 ? wrapTo : weight - 1;
    }
    const r = sum % 11;
    return r < 2 ? 0 : 11 - r;
  }

  function digitsRight(chars, first, wrap) {
    const base = chars.slice(0, -2);
    const d1 = checkDigit(base, first, wrap);
    const d2 = checkDigit(base + d1, first + 1, wrap);
    return chars.slice(-2) === String(d1) + String(d2);
  }

  // What the typed text is: { kind: "CPF" | "CNPJ" | "", state: "vazio" | "incompleto" |
  // "invalido" | "valido" }. Blanks, dots, dashes and slashes are left out and small letters
  // read as capitals, as the server reads the number.
  function documentStatus(text) {
    const chars = text.replace(/[ .\/-]/g, "").toUpperCase();
    if (chars === "") return { kind: "", state: "vazio", missing: 0 };
    // A letter can only be part of an (alphanumeric) CNPJ.
    const letters = /[A-Z]/.test(chars);
    if (chars.length < 11 && !letters)
      return { kind: "CPF", state: "incompleto", missing: 11 - chars.length };
    if (chars.length < 14 && (letters || chars.length > 11))
      return { kind: "CNPJ", state: "incompleto", missing: 14 - chars.length };
    if (chars.length > 14) return { kind: "CNPJ", state: "invalido", missing: 0 };
    const cpf = chars.length === 11;
    const shape = cpf ? /^[0-9]{11}$/ : /^[0-9A-Z]{12}[0-9]{2}$/;
    const repeated = /^(.)\1*$/.test(chars);
    const ok = shape.test(chars) && !repeated &&
      (cpf ? digitsRight(chars, 10, 0) : digitsRight(chars, 5, 9));
    return { kind: cpf ? "CPF" : "CNPJ", state: ok ? "valido" : "invalido", missing: 0 };
  }

  function hintFor(status, idle) {
    switch (status.state) {
      case "vazio":
        return idle;
      case "incompleto":
        return status.missing === 1
          ? "Falta 1 caractere para um " + status.kind + "."
          : "Faltam " + status.missing + " caracteres para um " + status.kind + ".";
      case "invalido":
        return status.kind + " inválido! Confira os números digitados.";
      default:
        return status.kind + " com dígitos verificadores corretos.";
    }
  }

  function showHint(field) {
    const hint = document.getElementById("documento-dica");
    if (!hint) return;
    if (!hint.dataset.idle) hint.dataset.idle = hint.dataset.padrao || hint.textContent;
    const status = documentStatus(field.value);
    hint.textContent = hintFor(status, hint.dataset.idle);
    hint.classList.toggle("certo", status.state === "valido");
    hint.classList.toggle("errado", status.state === "invalido");
  }

  document.addEventListener("input", function (event) {
    if (event.target && event.target.id === "documento") showHint(event.target);
  });

  // The consultation form posted in the background: the answer page's main part replaces this
  // one. Anything unexpected falls back to an ordinary submission.
  document.addEventListener("submit", function (event) {
    const form = event.target;
    if (!(form instanceof HTMLFormElement) || !form.hasAttribute("data-sem-recarga")) return;
    if (!window.fetch || !window.DOMParser) return;
    event.preventDefault();
    const button = form.querySelector("button[type=submit]");
    if (button) button.disabled = true;
    fetch(form.action, {
      method: "POST",
      body: new URLSearchParams(new FormData(form)),
      credentials: "same-origin",
      redirect: "follow",
      headers: { "Accept": "text/html" },
    }).then(function (response) {
      const type = response.headers.get("Content-Type") || "";
      if (type.indexOf("text/html") !== 0) throw new Error("resposta inesperada");
      return response.text().then(function (html) {
        return { html: html, url: response.url, redirected: response.redirected };
      });
    }).then(function (answer) {
      // Sent to another page (the session ended): go there as a browser would.
      if (answer.redirected && !/\/consultas\/\d+$/.test(new URL(answer.url).pathname)) {
        window.location.assign(answer.url);
        return;
      }
      const page = new DOMParser().parseFromString(answer.html, "text/html");
      const main = page.querySelector("main");
      const here = document.querySelector("main");
      if (!main || !here) throw new Error("resposta inesperada");
      here.innerHTML = main.innerHTML;
      document.title = page.title;
      if (answer.redirected && answer.url !== window.location.href)
        window.history.pushState({}, "", answer.url);
      const heading = here.querySelector("#resultado h2") || here.querySelector("h1");
      if (heading) {
        heading.setAttribute("tabindex", "-1");
        heading.focus();
      }
      const field = here.querySelector("#documento");
      if (field) showHint(field);
    }).catch(function () {
      form.removeAttribute("data-sem-recarga");
      form.submit();
    });
  });

  // A page the browser keeps in its history is asked for again, so that it never shows one
  // that "Sair" has ended.
  window.addEventListener("popstate", function () {
    window.location.reload();
  });

  window.caldrinDocumento = documentStatus;
})();
