import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '$lib/state/app.svelte';
import {
  editorModels,
  editorState,
  nextActive,
  openInEditor,
  reloadFromDisk,
  reloadOpenFile,
  type EditorFile,
  type EditorModel,
} from './editorState.svelte';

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

// A text model as far as the model map and the reload use it.
function fakeModel(text = '') {
  const model = {
    text,
    version: 1,
    disposed: false,
    listenersEnded: 0,
    getAlternativeVersionId: () => model.version,
    setValue: (value: string) => {
      model.text = value;
      model.version++;
    },
    dispose: () => {
      model.disposed = true;
    },
  };
  return model;
}

function keep(key: string, model: ReturnType<typeof fakeModel>) {
  const entry = {
    model: model as unknown as EditorModel['model'],
    saved: model.version,
    stamp: 'stamp when opened',
    view: null,
    listener: { dispose: () => model.listenersEnded++ },
  };
  editorModels.add(key, entry);
  return entry;
}

describe('editorModels', () => {
  afterEach(() => editorModels.clear());

  it('disposes a model two tabs share only with its last tab', () => {
    const shared = fakeModel('body {}');
    keep('a::site.css', shared);
    keep('b::site.css', shared);
    editorModels.remove('a::site.css');
    expect([shared.disposed, shared.listenersEnded, editorModels.has('a::site.css')]).toEqual([
      false,
      1,
      false,
    ]);
    editorModels.remove('b::site.css');
    editorModels.remove('b::site.css'); // a second close finds nothing to let go of
    expect([shared.disposed, shared.listenersEnded]).toEqual([true, 2]);
  });

  it('disposes every model when the editor goes', () => {
    const one = fakeModel();
    const two = fakeModel();
    keep('s::1', one);
    keep('s::2', two);
    editorModels.clear();
    expect([one.disposed, two.disposed, editorModels.has('s::1')]).toEqual([true, true, false]);
  });
});

describe('reloadOpenFile', () => {
  let reads: string[] = [];
  let fileText = '';
  beforeEach(() => {
    reads = [];
    editorState.files = [];
    (globalThis as { window?: unknown }).window = {
      __stagekeeper: {
        invoke: (name: string, args: { rel: string }) => {
          reads.push(`${name} ${args.rel}`);
          return Promise.resolve({ text: fileText, stamp: `stamp of ${fileText}` });
        },
      },
    };
  });
  afterEach(() => {
    editorModels.clear();
    delete (globalThis as { window?: unknown }).window;
  });

  it('shows the new text of a clean open file and counts it as saved', async () => {
    openInEditor('s', 'index.html');
    const model = fakeModel('<p>alt</p>');
    const entry = keep('s::index.html', model);
    fileText = '<p>neu</p>';
    await reloadOpenFile('s', 'index.html');
    expect([model.text, entry.saved, editorState.files[0].dirty]).toEqual(['<p>neu</p>', 2, false]);
  });

  it.each<[string, 'dirty before' | 'dirty while read' | 'closed while read']>([
    ['a file with unsaved changes', 'dirty before'],
    ['a file changed while the text was read', 'dirty while read'],
    ['a file closed while the text was read', 'closed while read'],
  ])('leaves %s alone', async (_what, how) => {
    openInEditor('s', 'index.html');
    const model = fakeModel('<p>mein</p>');
    keep('s::index.html', model);
    editorState.files[0].dirty = how === 'dirty before';
    fileText = '<p>server</p>';
    const reload = reloadOpenFile('s', 'index.html');
    if (how === 'dirty while read') editorState.files[0].dirty = true;
    if (how === 'closed while read') editorModels.remove('s::index.html');
    await reload;
    expect(model.text).toBe('<p>mein</p>');
  });

  it('shows a clean file again only when its stamp on disk moved, and drops edits on discard', async () => {
    openInEditor('s', 'index.html');
    const model = fakeModel('<p>alt</p>');
    const entry = keep('s::index.html', model);
    entry.stamp = 'stamp of <p>alt</p>';
    fileText = '<p>alt</p>';
    await reloadFromDisk('s::index.html', 'changed');
    expect(model.version).toBe(1);
    fileText = '<p>anders</p>';
    await reloadFromDisk('s::index.html', 'changed');
    expect([model.text, entry.stamp]).toEqual(['<p>anders</p>', 'stamp of <p>anders</p>']);
    editorState.files[0].dirty = true;
    fileText = '<p>dritte</p>';
    await reloadFromDisk('s::index.html', 'changed');
    expect(model.text).toBe('<p>anders</p>');
    await reloadFromDisk('s::index.html', 'discard');
    expect([model.text, editorState.files[0].dirty]).toEqual(['<p>dritte</p>', false]);
  });

  it('reads nothing for a file that is not open in the editor', async () => {
    await reloadOpenFile('s', 'other.html');
    expect(reads).toEqual([]);
  });
});
