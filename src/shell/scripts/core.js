// The shell's page interface: window.__SORN__ with core.invoke and the event
// interface. The shell writes this run's page key into the script and gives
// the script only to pages that may call commands, in the top frame.
(function () {
  'use strict';
  if (window.__SORN__) return;
  // WebKit's allow-list of the script knows hosts, not ports: the exact
  // origin is checked here, before the key is ever held in a variable.
  const origins = ["__SORN_PAGE_ORIGINS__"];
  const here = location.protocol === 'app:' ? 'app:' : location.origin;
  if (!origins.includes(here)) return;

  const key = '__SORN_PAGE_KEY__';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.sorn;
  // Kept before any page script runs, so no page hook ever sees the key or
  // changes how a message is written or an answer read.
  const post = channel ? channel.postMessage.bind(channel) : null;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
  const then = Function.prototype.call.bind(Promise.prototype.then);
  const reject = Promise.reject.bind(Promise);
  const toText = String;

  function invoke(cmd, args) {
    if (!post) return reject('the command channel is unavailable');
    let message;
    try {
      // The page's values are serialised first; the key is only ever joined
      // to the finished text.
      const cmdJson = stringify(toText(cmd));
      const argsJson = stringify(args === undefined ? {} : args);
      if (argsJson === undefined) return reject('the arguments of ' + cmdJson + ' are not JSON');
      message = '{"key":"' + key + '","cmd":' + cmdJson + ',"args":' + argsJson + '}';
    } catch (error) {
      return reject(toText(error));
    }
    return then(post(message), (answer) => {
      const envelope = typeof answer === 'string' ? parse(answer) : undefined;
      if (envelope && hasOwn(envelope, 'ok')) return envelope.ok;
      if (envelope && hasOwn(envelope, 'err')) throw envelope.err;
      throw 'the command ' + toText(cmd) + ' got no answer';
    });
  }

  // Page listeners: the shell knows a listener by the id it answered and
  // calls back with the page's own handler ids.
  const callbacks = new Map();
  const handlerOfListener = new Map();
  let nextHandler = 1;

  Object.defineProperty(window, '__SORN_EVENT_DISPATCH__', {
    // The payload comes as JSON text, so it arrives exactly as it was sent.
    value: function (event, payloadText, ids) {
      const payload = parse(payloadText);
      for (const id of ids) {
        const entry = callbacks.get(id);
        if (!entry) continue;
        try {
          entry.handler({ event, id: entry.listenerId, payload });
        } catch (error) {
          console.error(error);
        }
      }
    },
  });

  const event = Object.freeze({
    listen(name, handler) {
      if (typeof handler !== 'function') return reject('the handler must be a function');
      const handlerId = nextHandler++;
      const entry = { handler, listenerId: undefined };
      callbacks.set(handlerId, entry);
      return invoke('plugin:event|listen', { event: name, handler: handlerId }).then(
        (listenerId) => {
          entry.listenerId = listenerId;
          handlerOfListener.set(listenerId, handlerId);
          return listenerId;
        },
        (error) => {
          callbacks.delete(handlerId);
          throw error;
        });
    },
    unlisten(name, listenerId) {
      return invoke('plugin:event|unlisten', { event: name, eventId: listenerId }).then(() => {
        callbacks.delete(handlerOfListener.get(listenerId));
        handlerOfListener.delete(listenerId);
      });
    },
    emit(name, payload) {
      return invoke('plugin:event|emit', { event: name, payload });
    },
    emitTo(target, name, payload) {
      return invoke('plugin:event|emit_to', { target, event: name, payload });
    },
  });

  Object.defineProperty(window, '__SORN__', {
    value: { core: Object.freeze({ invoke }), event },
    enumerable: true,
  });
})();
