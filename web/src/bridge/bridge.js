// The bridge the shell injects into the main view's top frame before the page runs (embedded
// into the application at build time): window.__stagekeeper with invoke, service, listen and
// dispatch over the message handler "stagekeeper", alert and confirm as the shell's message
// box, and link clicks that hand external addresses to the system's programs.
/** @typedef {{ postMessage(text: string): Promise<string> }} Port */
/** @typedef {(name: string, payload: unknown) => void} Receiver */

(() => {
  'use strict';
  const host = /** @type {{ webkit?: { messageHandlers?: { stagekeeper?: Port } } }} */ (
    /** @type {unknown} */ (window)
  );
  const handlers = host.webkit && host.webkit.messageHandlers;
  const port = handlers && handlers.stagekeeper;
  if (!port || window.__stagekeeper) return;

  const asText = (/** @type {any} */ error) =>
    typeof error === 'string' ? error : String((error && error.message) || error);

  // Every message is JSON text and gets exactly one answer, {ok, value} or {ok: false, error};
  // a failure rejects with the error text itself.
  /**
   * @param {'invoke' | 'service'} kind
   * @param {unknown} name
   * @param {unknown} args
   * @returns {Promise<unknown>}
   */
  const send = (kind, name, args) => {
    let text;
    try {
      text = JSON.stringify({ kind, name: String(name), args: args == null ? {} : args });
    } catch (error) {
      return Promise.reject(asText(error));
    }
    return port.postMessage(text).then(
      (/** @type {string} */ reply) => {
        let answer;
        try {
          answer = JSON.parse(reply);
        } catch (error) {
          throw 'Invalid answer: ' + asText(error);
        }
        if (answer && answer.ok === true) return answer.value;
        throw String(answer && answer.error);
      },
      (/** @type {unknown} */ error) => {
        throw asText(error);
      },
    );
  };

  /** @type {Set<{ receiver: Receiver }>} */
  const receivers = new Set();
  const bridge = Object.freeze({
    invoke: (/** @type {string} */ command, /** @type {Record<string, unknown>} */ args) =>
      send('invoke', command, args),
    service: (/** @type {string} */ name, /** @type {Record<string, unknown>} */ args) =>
      send('service', name, args),
    // Every event reaches every receiver as (name, payload); returns the function that ends it.
    /** @param {Receiver} receiver */
    listen(receiver) {
      const entry = { receiver };
      receivers.add(entry);
      return () => {
        receivers.delete(entry);
      };
    },
    // Called by the shell with the event's name and its payload as JSON text.
    /**
     * @param {string} name
     * @param {string} payloadText
     */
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

  const message = (/** @type {unknown} */ value) => (value === undefined ? '' : String(value));
  window.alert = (text) => {
    send('service', 'dialog:message', { message: message(text), title: null, kind: 'info' }).catch(
      () => {},
    );
  };
  // The shell's message box answers later: confirm gives a promise of the choice.
  /** @type {any} */ (window).confirm = (/** @type {unknown} */ text) =>
    send('service', 'dialog:confirm', { message: message(text), title: null, kind: 'info' }).then(
      (/** @type {unknown} */ ok) => ok === true,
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
