import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FileEntry } from '$lib/types';
import { PaneState } from './paneState.svelte';

describe('PaneState', () => {
  it('reloads through the pane attached last, and not after it detached', () => {
    const pane = new PaneState('local', async () => []);
    const calls: string[] = [];
    pane.reload(); // no pane shows it yet: nothing to list
    const detachFirst = pane.attach(() => calls.push('first'));
    pane.reload();
    const detachSecond = pane.attach(() => calls.push('second'));
    detachFirst(); // a pane that went away after another came leaves the newer one attached
    pane.reload();
    detachSecond();
    pane.reload();
    expect(calls).toEqual(['first', 'second']);
  });

  it('makes every reveal a request of its own, the same row included', () => {
    const pane = new PaneState('local', async () => []);
    expect(pane.revealing).toBeNull();
    pane.reveal('css/site.css');
    const first = pane.revealing;
    pane.reveal('css/site.css');
    expect(first).toEqual({ rel: 'css/site.css' });
    expect(pane.revealing).toEqual({ rel: 'css/site.css' });
    expect(pane.revealing).not.toBe(first);
  });

  it('starts over on restore: folders and selection as given, no reveal pending', () => {
    const pane = new PaneState('local', async () => []);
    pane.expanded.old = true;
    pane.selected = [{ rel: 'old', isDir: true }];
    pane.reveal('old');
    pane.restore({ css: true }, [{ rel: 'css/a.css', isDir: false }]);
    expect(pane.expanded).toEqual({ css: true });
    expect(pane.selected).toEqual([{ rel: 'css/a.css', isDir: false }]);
    expect(pane.revealing).toBeNull();
  });

  it('drops the keyboard focus row and range anchor when the selection is set anew', () => {
    const pane = new PaneState('local', async () => []);
    pane.selected = [{ rel: 'a', isDir: false }];
    pane.cursor = 'b';
    pane.anchor = 'a';
    pane.selected = [{ rel: 'c', isDir: false }];
    expect(pane.cursor).toBeNull();
    expect(pane.anchor).toBeNull();
  });
});

// A scripted side of a site: every listing waits until the test answers it.
function listed() {
  const calls: Array<{
    siteId: string;
    rel: string;
    resolve(entries: FileEntry[]): void;
    reject(error: unknown): void;
  }> = [];
  const pane = new PaneState(
    'remote',
    (siteId, rel) => new Promise((resolve, reject) => calls.push({ siteId, rel, resolve, reject })),
  );
  pane.showSite('s1');
  return { pane, calls };
}

const file = (name: string, isDir = false): FileEntry => ({
  name,
  isDir,
  size: 1,
  mtime: 0,
  link: false,
});
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('PaneState listings', () => {
  afterEach(() => vi.useRealTimers());

  it('keeps a listing, mends the folder flag of a selected item from it, and keeps a failure', async () => {
    const { pane, calls } = listed();
    pane.selected = [{ rel: 'css', isDir: false }];
    pane.list(['', 'img']);
    calls[0].resolve([file('css', true)]);
    calls[1].reject('Site nicht gefunden');
    await settle();
    expect(pane.listings.get('')).toEqual([file('css', true)]);
    expect(pane.selected).toEqual([{ rel: 'css', isDir: true }]);
    expect(pane.listings.get('img')).toEqual([]);
    expect(pane.errors.get('img')).toBe('Site not found');
    expect(pane.loading.size).toBe(0);
  });

  it('drops an answer that arrives after another site was shown', async () => {
    const { pane, calls } = listed();
    pane.list(['']);
    pane.showSite('s2');
    calls[0].resolve([file('old.html')]);
    await settle();
    expect(calls[0].siteId).toBe('s1');
    expect(pane.listings.size).toBe(0);
  });

  it('refreshes the root and the open folders, once each, and forgets closed ones', async () => {
    const { pane, calls } = listed();
    pane.list(['', 'open', 'closed']);
    for (const call of calls) call.resolve([]);
    await settle();
    pane.expanded.open = true;
    pane.refresh();
    pane.refresh(); // still under way: not asked twice
    expect(calls.slice(3).map((c) => c.rel)).toEqual(['', 'open']);
    expect([...pane.listings.keys()]).toEqual(['', 'open']);
  });

  it('answers a listing at hand, asks again for a failed one, and gives null when that fails', async () => {
    const { pane, calls } = listed();
    pane.list(['', 'bad']);
    calls[0].resolve([file('a')]);
    calls[1].reject('Server meldet: 550 nope');
    await settle();
    expect(await pane.listingOf('')).toEqual([file('a')]);
    const again = pane.listingOf('bad');
    expect(calls.map((c) => c.rel)).toEqual(['', 'bad', 'bad']);
    calls[2].reject('Server meldet: 550 nope');
    expect(await again).toBeNull();
  });

  it('says a folder is slow after half a second, until its answer', async () => {
    vi.useFakeTimers();
    const { pane, calls } = listed();
    pane.list(['big']);
    vi.advanceTimersByTime(499);
    expect(pane.slow.has('big')).toBe(false);
    vi.advanceTimersByTime(1);
    expect(pane.slow.has('big')).toBe(true);
    calls[0].resolve([]);
    await vi.runAllTimersAsync();
    expect(pane.slow.size).toBe(0);
  });
});
