import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import type { Bridge } from '$lib/shell';

// The script exactly as the shell embeds it, run against a window of our own: its message
// handler answers as the test says, its click listeners are called by hand.
const source = readFileSync(new URL('./bridge.js', import.meta.url), 'utf8');

class FakeAnchor {
  constructor(
    public href: string,
    public target = '',
  ) {}
}
class FakeArea extends FakeAnchor {}

interface Sent {
  kind: string;
  name: string;
  args: unknown;
}

interface ClickInit {
  path?: unknown[];
  button?: number;
  ctrlKey?: boolean;
  shiftKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  defaultPrevented?: boolean;
}

type FakeWindow = Record<string, unknown> & {
  __stagekeeper?: Bridge & { dispatch(name: string, payloadText: string): void };
  alert?: (text?: unknown) => void;
  confirm?: (text?: unknown) => Promise<boolean>;
};

function install(
  reply: (sent: Sent) => Promise<string> = () => Promise.resolve('{"ok":true,"value":null}'),
  win: FakeWindow = {},
) {
  const sent: Sent[] = [];
  const clicks: ((event: unknown) => void)[] = [];
  const later: (() => void)[] = [];
  win.webkit ??= {
    messageHandlers: {
      stagekeeper: {
        postMessage: (text: string) => {
          const message = JSON.parse(text) as Sent;
          sent.push(message);
          return reply(message);
        },
      },
    },
  };
  win.addEventListener = (type: string, listener: (event: unknown) => void) => {
    if (type === 'click') clicks.push(listener);
  };
  const run = new Function('window', 'HTMLAnchorElement', 'HTMLAreaElement', 'setTimeout', source);
  run(win, FakeAnchor, FakeArea, (task: () => void) => later.push(task));
  const click = (init: ClickInit) => {
    let prevented = init.defaultPrevented ?? false;
    const event = {
      button: 0,
      ctrlKey: false,
      shiftKey: false,
      metaKey: false,
      altKey: false,
      ...init,
      defaultPrevented: prevented,
      composedPath: () => init.path ?? [],
      preventDefault: () => (prevented = true),
    };
    for (const listener of clicks) listener(event);
    return prevented;
  };
  return { win, bridge: win.__stagekeeper!, sent, click, later };
}

const answer = (value: unknown) => Promise.resolve(JSON.stringify({ ok: true, value }));

describe('bridge calls', () => {
  it('sends each call as JSON text naming its kind, name and arguments', async () => {
    const { bridge, sent } = install();
    await bridge.invoke('sites_list', undefined as unknown as Record<string, unknown>);
    await bridge.service('opener:open-url', { url: 'https://example.org/' });
    expect(sent).toEqual([
      { kind: 'invoke', name: 'sites_list', args: {} },
      { kind: 'service', name: 'opener:open-url', args: { url: 'https://example.org/' } },
    ]);
  });

  it.each([
    ['a value', () => answer([1, 'a']), { value: [1, 'a'] }],
    [
      'the error text',
      () => Promise.resolve('{"ok":false,"error":"Ungültige ID"}'),
      { error: 'Ungültige ID' },
    ],
    ['an answer that is not JSON', () => Promise.resolve('<html>'), { error: /^Invalid answer: / }],
    ['an answer without ok: true', () => Promise.resolve('{"value":3}'), { error: 'undefined' }],
    ['a failed post, as its message', () => Promise.reject(new Error('gone')), { error: 'gone' }],
    ['a failed post with a text', () => Promise.reject('closed'), { error: 'closed' }],
  ])('answers %s', async (_what, reply, outcome) => {
    const { bridge } = install(reply);
    const call = bridge.invoke('app_version', {});
    if ('value' in outcome) await expect(call).resolves.toEqual(outcome.value);
    else await expect(call).rejects.toMatch(outcome.error);
  });

  it('rejects arguments that are no JSON with the error text and sends nothing', async () => {
    const { bridge, sent } = install();
    const looped: Record<string, unknown> = {};
    looped.self = looped;
    await expect(bridge.invoke('site_save', looped)).rejects.toMatch(/circular/i);
    expect(sent).toEqual([]);
  });
});

describe('bridge events', () => {
  it('hands every event to every receiver until its end is called', () => {
    const { bridge } = install();
    const first: unknown[] = [];
    const second: unknown[] = [];
    const endFirst = bridge.listen((name, payload) => first.push([name, payload]));
    bridge.listen((name, payload) => second.push([name, payload]));
    const shell = bridge as unknown as { dispatch(name: string, text: string): void };
    shell.dispatch('job', '{"id":"j1","state":"done"}');
    endFirst();
    shell.dispatch('progress', '{"done":5}');
    expect(first).toEqual([['job', { id: 'j1', state: 'done' }]]);
    expect(second).toEqual([
      ['job', { id: 'j1', state: 'done' }],
      ['progress', { done: 5 }],
    ]);
  });

  it('drops a payload that is not JSON', () => {
    const { win } = install();
    const seen: unknown[] = [];
    win.__stagekeeper!.listen((name) => seen.push(name));
    win.__stagekeeper!.dispatch('fs-changed', '{broken');
    expect(seen).toEqual([]);
  });

  it('reaches the later receivers when one throws, and throws its error afterwards', () => {
    const { win, later } = install();
    const seen: string[] = [];
    const fault = new Error('receiver broke');
    win.__stagekeeper!.listen(() => {
      throw fault;
    });
    win.__stagekeeper!.listen((name) => seen.push(name));
    win.__stagekeeper!.dispatch('job', '{}');
    expect(seen).toEqual(['job']);
    expect(later).toHaveLength(1);
    expect(() => later[0]()).toThrow(fault);
  });
});

describe('bridge installation', () => {
  it('leaves a bridge already there alone and is not listed among the window keys', () => {
    const earlier = { invoke: () => Promise.resolve('earlier') };
    const win: FakeWindow = {};
    Object.defineProperty(win, '__stagekeeper', { value: earlier, enumerable: false });
    install(undefined, win);
    expect(win.__stagekeeper).toBe(earlier);

    const { win: fresh } = install();
    expect(Object.keys(fresh)).not.toContain('__stagekeeper');
    expect(Object.isFrozen(fresh.__stagekeeper)).toBe(true);
  });

  it('installs nothing in a view without the message handler', () => {
    const win: FakeWindow = { webkit: { messageHandlers: {} } };
    install(undefined, win);
    expect(win.__stagekeeper).toBeUndefined();
    expect(win.confirm).toBeUndefined();
  });
});

describe('alert and confirm', () => {
  it('shows alert texts in the shell message box', () => {
    const { win, sent } = install();
    win.alert!('Gespeichert');
    win.alert!();
    expect(sent).toEqual([
      {
        kind: 'service',
        name: 'dialog:message',
        args: { message: 'Gespeichert', title: null, kind: 'info' },
      },
      { kind: 'service', name: 'dialog:message', args: { message: '', title: null, kind: 'info' } },
    ]);
  });

  it.each([
    ['true for OK', () => answer(true), true],
    ['false for Cancel', () => answer(false), false],
    ['false for an answer that is not true', () => answer('yes'), false],
    ['false when the box fails', () => Promise.reject('no window'), false],
  ])('confirm answers %s', async (_what, reply, expected) => {
    const { win, sent } = install(reply);
    await expect(win.confirm!('Löschen?')).resolves.toBe(expected);
    expect(sent[0]).toEqual({
      kind: 'service',
      name: 'dialog:confirm',
      args: { message: 'Löschen?', title: null, kind: 'info' },
    });
  });
});

describe('link clicks', () => {
  const blank = (href: string) => new FakeAnchor(href, '_blank');
  it.each<[string, ClickInit, string | null]>([
    [
      'a new-window https link',
      { path: [{}, blank('https://example.org/a')] },
      'https://example.org/a',
    ],
    [
      'an area link',
      { path: [new FakeArea('http://example.org/', '_blank')] },
      'http://example.org/',
    ],
    ['a mailto link', { path: [blank('mailto:team@example.org')] }, 'mailto:team@example.org'],
    ['a tel link', { path: [blank('tel:+41')] }, 'tel:+41'],
    [
      'a same-window link with Ctrl',
      { path: [new FakeAnchor('https://a.example/')], ctrlKey: true },
      'https://a.example/',
    ],
    [
      'a same-window link with Shift',
      { path: [new FakeAnchor('https://a.example/')], shiftKey: true },
      'https://a.example/',
    ],
    ['a same-window link', { path: [new FakeAnchor('https://a.example/')] }, null],
    ['a middle click', { path: [blank('https://a.example/')], button: 1 }, null],
    ['a click with Alt', { path: [blank('https://a.example/')], altKey: true }, null],
    ['a click with Meta', { path: [blank('https://a.example/')], metaKey: true }, null],
    [
      'a click the page handled',
      { path: [blank('https://a.example/')], defaultPrevented: true },
      null,
    ],
    ['a file link', { path: [blank('file:///etc/passwd')] }, null],
    ['a javascript link', { path: [blank('javascript:alert(1)')] }, null],
    ['a link without address', { path: [blank('')] }, null],
    ['an address that is no URL', { path: [blank('not a url')] }, null],
    ['a click beside any link', { path: [{}, {}] }, null],
  ])('%s', (_what, init, opened) => {
    const { click, sent } = install();
    const prevented = click(init);
    if (opened === null) {
      expect(sent).toEqual([]);
      expect(prevented).toBe(init.defaultPrevented ?? false);
    } else {
      expect(sent).toEqual([{ kind: 'service', name: 'opener:open-url', args: { url: opened } }]);
      expect(prevented).toBe(true);
    }
  });
});
