import { afterEach, describe, expect, it } from 'vitest';
import { confirm, invoke, listen, onDragDrop, openDialog, type Bridge } from './shell';

type Receiver = (event: string, payload: unknown) => void;

// A stand-in for the bridge the application injects: records calls, answers from a table,
// and lets the test deliver events.
function fakeBridge(answers: Record<string, () => Promise<unknown>> = {}) {
  const calls: Array<{ kind: string; name: string; args: Record<string, unknown> }> = [];
  const receivers = new Set<Receiver>();
  const answer = (kind: string, name: string, args: Record<string, unknown>) => {
    calls.push({ kind, name, args });
    return (answers[name] ?? (() => Promise.resolve(null)))();
  };
  const bridge: Bridge = {
    invoke: (name, args) => answer('invoke', name, args),
    service: (name, args) => answer('service', name, args),
    listen(receiver) {
      receivers.add(receiver);
      return () => receivers.delete(receiver);
    },
  };
  (globalThis as { window?: unknown }).window = { __stagekeeper: bridge };
  return {
    calls,
    emit: (event: string, payload: unknown) => receivers.forEach((r) => r(event, payload)),
  };
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe('invoke', () => {
  it('rejects with a plain text outside the application', async () => {
    await expect(invoke('sites_list')).rejects.toBe('Not running inside the application');
  });

  it('passes the arguments and rejects with the error text itself', async () => {
    const { calls } = fakeBridge({ site_delete: () => Promise.reject(new Error('Kaputt')) });
    await expect(invoke('site_delete', { id: 'x' })).rejects.toBe('Kaputt');
    expect(calls).toEqual([{ kind: 'invoke', name: 'site_delete', args: { id: 'x' } }]);
  });
});

describe('listen', () => {
  it('delivers only its own event, and nothing after it was ended', () => {
    const { emit } = fakeBridge();
    const seen: unknown[] = [];
    const stop = listen('job', (payload) => seen.push(payload));
    emit('progress', { n: 1 });
    emit('job', { id: 1 });
    stop();
    stop();
    emit('job', { id: 2 });
    expect(seen).toEqual([{ id: 1 }]);
  });
});

describe('shell services', () => {
  it('confirm is true only for a true answer and counts a failure as Cancel', async () => {
    fakeBridge({ 'dialog:confirm': () => Promise.resolve(true) });
    expect(await confirm('Löschen?')).toBe(true);
    fakeBridge({ 'dialog:confirm': () => Promise.resolve('yes') });
    expect(await confirm('Löschen?')).toBe(false);
    const { calls } = fakeBridge({ 'dialog:confirm': () => Promise.reject('gone') });
    expect(await confirm('Löschen?', { kind: 'warning' })).toBe(false);
    expect(calls[0].args).toEqual({ message: 'Löschen?', title: null, kind: 'warning' });
  });

  it('an open dialog answers null when cancelled', async () => {
    const { calls } = fakeBridge({ 'dialog:open': () => Promise.resolve(null) });
    expect(await openDialog({ directory: true, title: 'Ordner' })).toBeNull();
    expect(calls[0]).toEqual({
      kind: 'service',
      name: 'dialog:open',
      args: { directory: true, title: 'Ordner' },
    });
  });

  it('drag events keep only what their type carries', () => {
    const { emit } = fakeBridge();
    const seen: unknown[] = [];
    onDragDrop((event) => seen.push(event));
    const position = { x: 3, y: 4 };
    emit('shell:drag', { type: 'enter', paths: ['/a'], position });
    emit('shell:drag', { type: 'over', paths: ['/a'], position });
    emit('shell:drag', { type: 'drop', paths: ['/a', '/b'], position });
    emit('shell:drag', { type: 'leave', paths: [], position });
    expect(seen).toEqual([
      { type: 'enter', paths: ['/a'], position },
      { type: 'over', position },
      { type: 'drop', paths: ['/a', '/b'], position },
      { type: 'leave' },
    ]);
  });
});
