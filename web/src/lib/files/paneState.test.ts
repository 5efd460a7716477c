import { describe, expect, it } from 'vitest';
import { PaneState } from './paneState.svelte';

describe('PaneState', () => {
  it('reloads through the pane attached last, and not after it detached', () => {
    const pane = new PaneState();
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
    const pane = new PaneState();
    expect(pane.revealing).toBeNull();
    pane.reveal('css/site.css');
    const first = pane.revealing;
    pane.reveal('css/site.css');
    expect(first).toEqual({ rel: 'css/site.css' });
    expect(pane.revealing).toEqual({ rel: 'css/site.css' });
    expect(pane.revealing).not.toBe(first);
  });

  it('starts over on restore: folders and selection as given, no reveal pending', () => {
    const pane = new PaneState();
    pane.expanded.old = true;
    pane.selected = [{ rel: 'old', isDir: true }];
    pane.reveal('old');
    pane.restore({ css: true }, [{ rel: 'css/a.css', isDir: false }]);
    expect(pane.expanded).toEqual({ css: true });
    expect(pane.selected).toEqual([{ rel: 'css/a.css', isDir: false }]);
    expect(pane.revealing).toBeNull();
  });

  it('drops the keyboard focus row and range anchor when the selection is set anew', () => {
    const pane = new PaneState();
    pane.selected = [{ rel: 'a', isDir: false }];
    pane.cursor = 'b';
    pane.anchor = 'a';
    pane.selected = [{ rel: 'c', isDir: false }];
    expect(pane.cursor).toBeNull();
    expect(pane.anchor).toBeNull();
  });
});
