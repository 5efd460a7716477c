import { describe, expect, it } from 'vitest';
import { appState } from '$lib/state/app.svelte';
import { editorState, nextActive, openInEditor, type EditorFile } from './editorState.svelte';

const file = (siteId: string, rel: string): EditorFile => ({
  key: `${siteId}::${rel}`,
  siteId,
  rel,
  name: rel.split('/').pop()!,
  dirty: false,
});

describe('nextActive', () => {
  // The files after the closed one was removed from its position.
  it.each([
    ['the tab moved into its place, same site', [file('a', '1'), file('a', '3')], 1, 'a', 'a::3'],
    [
      'the last tab of the site when the neighbour is another site',
      [file('a', '1'), file('b', '2')],
      1,
      'a',
      'a::1',
    ],
    [
      'the new last tab when the closed one was last',
      [file('a', '1'), file('a', '2')],
      2,
      'a',
      'a::2',
    ],
    ['none when the site has no tab left', [file('b', '2')], 0, 'a', ''],
  ])('%s', (_why, files, index, siteId, expected) => {
    expect(nextActive(files, index, siteId)).toBe(expected);
  });
});

describe('openInEditor', () => {
  it('opens a file once, names it by its last component and shows the editor tab', () => {
    openInEditor('s', 'css/site.css');
    openInEditor('s', 'index.html');
    openInEditor('s', 'css/site.css');
    expect(editorState.files.map((f) => [f.key, f.name])).toEqual([
      ['s::css/site.css', 'site.css'],
      ['s::index.html', 'index.html'],
    ]);
    expect(editorState.active).toBe('s::css/site.css');
    expect(appState.tab).toBe('editor');
  });
});
