/*
 * Holds the JavaScript that joins the page to the shell. Calls go out through send, which posts
 * one JSON text to the message handler and turns the answer into a resolved or rejected promise;
 * invoke, service, alert, confirm and the link handler are all built on it. Events come the other
 * way: the shell calls dispatch, which parses the payload once and passes it to the receivers
 * registered with listen. The script does nothing where the handler is absent or a bridge is
 * already in place.
 */
#include "shell/bridge_script.h"

namespace sk {

// Returns a string literal, so the pointer stays valid for the whole process and must not be
// freed. The handler name inside the text has to match kBridgeHandler, or the script stops at its
// first check.
const char* bridge_script() {
  // With no arguments, invoke("x") posts {"kind":"invoke","name":"x","args":{}}; the answer
  // {"ok":true,"value":3} resolves to 3. The replaced confirm returns a promise, so page code must
  // await it. Dispatch walks a copy of the receiver set, which lets a receiver add or end
  // listeners while an event is being delivered.
  return R"JS((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const port = handlers && handlers.stagekeeper;
  if (!port || window.__stagekeeper) return;

  const asText = (error) =>
    typeof error === 'string' ? error : String((error && error.message) || error);

  // Every message is JSON text and gets exactly one answer, {ok, value} or {ok: false, error};
  // a failure rejects with the error text itself.
  const send = (kind, name, args) => {
    let text;
    try {
      text = JSON.stringify({ kind, name: String(name), args: args == null ? {} : args });
    } catch (error) {
      return Promise.reject(asText(error));
    }
    return port.postMessage(text).then(
      (reply) => {
        let answer;
        try {
          answer = JSON.parse(reply);
        } catch (error) {
          throw 'Invalid answer: ' + asText(error);
        }
        if (answer && answer.ok === true) return answer.value;
        throw String(answer && answer.error);
      },
      (error) => {
        throw asText(error);
      },
    );
  };

  const receivers = new Set();
  const bridge = Object.freeze({
    invoke: (command, args) => send('invoke', command, args),
    service: (name, args) => send('service', name, args),
    // Every event reaches every receiver as (name, payload); returns the function that ends it.
    listen(receiver) {
      const entry = { receiver };
      receivers.add(entry);
      return () => {
        receivers.delete(entry);
      };
    },
    // Called by the shell with the event's name and its payload as JSON text.
    dispatch(name, payloadText) {
      let payload;
      try {
        payload = JSON.parse(payloadText);
      } catch (error) {
        return;
      }
      for (const entry of [...receivers]) {
        try {
          entry.receiver(name, payload);
        } catch (error) {
          setTimeout(() => {
            throw error;
          });
        }
      }
    },
  });
  Object.defineProperty(window, '__stagekeeper', { value: bridge, enumerable: false });

  const message = (value) => (value === undefined ? '' : String(value));
  window.alert = (text) => {
    send('service', 'dialog:message', { message: message(text), title: null, kind: 'info' }).catch(
      () => {},
    );
  };
  window.confirm = (text) =>
    send('service', 'dialog:confirm', { message: message(text), title: null, kind: 'info' }).then(
      (ok) => ok === true,
      () => false,
    );

  const external = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event
      .composedPath()
      .find((node) => node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement);
    if (!link || !link.href) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (error) {
      return;
    }
    if (!external.includes(url.protocol)) return;
    event.preventDefault();
    send('service', 'opener:open-url', { url: url.href }).catch(() => {});
  });
})();
)JS";
}

}  // namespace sk
