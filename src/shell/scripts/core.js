// The shell's page interface: window.__SORN__ with core.invoke and the event
// interface. The shell writes this run's page key into the script; frames
// inside the page get neither the object nor the key.
(function () {
  'use strict';
  if (window.__SORN__) return;

  const key = '__SORN_PAGE_KEY__';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.sorn;
  // Kept before any page script runs, so a page cannot swap the function
  // that carries the key.
  const post = channel ? channel.postMessage.bind(channel) : null;

  function invoke(cmd, args) {
    if (!post) return Promise.reject('the command channel is unavailable');
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), key, args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message).then((answer) => {
      const envelope = typeof answer === 'string' ? JSON.parse(answer) : undefined;
      if (envelope && Object.prototype.hasOwnProperty.call(envelope, 'ok')) return envelope.ok;
      if (envelope && Object.prototype.hasOwnProperty.call(envelope, 'err')) throw envelope.err;
      throw 'the command ' + String(cmd) + ' got no answer';
    });
  }

  // Page listeners: the shell knows a listener by the id it answered and
  // calls back with the page's own handler ids.
  const callbacks = new Map();
  const handlerOfListener = new Map();
  let nextHandler = 1;

  Object.defineProperty(window, '__SORN_EVENT_DISPATCH__', {
    value: function (event, payload, ids) {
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
      if (typeof handler !== 'function') return Promise.reject('the handler must be a function');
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
