import { describe, expect, it } from 'vitest';
import type { MenuItem } from '$lib/components/ContextMenu.svelte';
import type { FileEntry, Site } from '$lib/types';
import { filesMenu } from './filesMenu';
import { FilesSession, type FilesApi, type FilesDeps } from './filesSession.svelte';
import type { Clipboard, TreeMemory } from './filesState.svelte';

const file = (name: string, isDir = false): FileEntry => ({
  name,
  isDir,
  size: 7,
  mtime: 0,
  link: false,
});

// The page starts in English, so the log lines and questions are the English ones.
// A recording back end: each call is written down as "name arg, arg"; `answers` and `fails`
// script what a call gives back or which error it throws.
function harness(siteId = 's1') {
  const calls: string[] = [];
  const log: string[] = [];
  const questions: string[] = [];
  const answers: Record<string, unknown> = {};
  // Answers given once each, in order, before those of `answers`.
  const queued: Record<string, unknown[]> = {};
  const fails: Record<string, unknown> = {};
  let agree = true;
  let choice: string | null = null;
  let prompted: string | null = null;
  const saved: Array<{ siteId: string; memory: TreeMemory; linked: boolean }> = [];
  const stored: Record<string, TreeMemory> = {};
  const editor: Record<string, { name: string; dirty: boolean }> = {};
  const site = { id: siteId, webUrl: 'example.org' } as Site;
  const clipboard = { value: null as Clipboard | null };
  const record =
    (name: string) =>
    async (...args: unknown[]) => {
      calls.push(`${name} ${args.map((a) => JSON.stringify(a)).join(', ')}`);
      if (name in fails) throw fails[name];
      if (queued[name]?.length) return queued[name].shift();
      return name in answers ? answers[name] : null;
    };
  const names: Array<keyof FilesApi> = [
    'localList',
    'remoteList',
    'localPath',
    'revealPath',
    'upload',
    'download',
    'localMkdir',
    'remoteMkdir',
    'localRename',
    'remoteRename',
    'localDelete',
    'remoteDelete',
    'copyItems',
    'dropPaths',
  ];
  const api = Object.fromEntries(names.map((n) => [n, record(n)])) as unknown as FilesApi;
  const deps: FilesDeps = {
    api,
    site: () => site,
    clipboard,
    trees: {
      load: (id) => stored[id] ?? { local: [], remote: [], selLocal: [], selRemote: [] },
      save: (id, memory, linked) => saved.push({ siteId: id, memory, linked }),
    },
    confirm: async (message) => (questions.push(message), agree),
    askChoice: async (text) => (questions.push(text), choice),
    promptText: async (text) => (questions.push(text), prompted),
    revealItem: async (path) => void calls.push(`revealItem ${path}`),
    openUrl: async (url) => void calls.push(`openUrl ${url}`),
    log: (message, level) => log.push(`${level} ${message}`),
    waitForJob: async (id) => (calls.push(`waitForJob ${id}`), { state: 'done' }),
    editorFile: (_siteId, rel) => editor[rel],
    openInEditor: (id, rel) => void calls.push(`openInEditor ${id} ${rel}`),
    reloadOpenFile: async (id, rel) => void calls.push(`reloadOpenFile ${id} ${rel}`),
  };
  const files = new FilesSession(deps, true);
  files.show(siteId);
  return {
    files,
    site,
    calls,
    log,
    questions,
    answers,
    queued,
    fails,
    saved,
    stored,
    editor,
    clipboard,
    refuse: () => (agree = false),
    choose: (value: string | null) => (choice = value),
    typeName: (name: string | null) => (prompted = name),
  };
}

describe('showing a site', () => {
  it('brings back the open folders and selections of each site and closes the sync view', () => {
    const h = harness();
    h.stored.s2 = {
      local: ['css'],
      remote: ['img'],
      selLocal: [{ rel: 'css/a.css', isDir: false }],
      selRemote: [],
    };
    h.files.syncRoot = 'docs';
    h.files.show('s2');
    expect(h.files.panes.local.expanded).toEqual({ css: true });
    expect(h.files.panes.remote.expanded).toEqual({ img: true });
    expect(h.files.panes.local.selected).toEqual([{ rel: 'css/a.css', isDir: false }]);
    expect(h.files.syncRoot).toBeNull();
  });

  it('keeps the open folders, the selections and the coupling of the site shown', () => {
    const h = harness();
    h.files.linked = false;
    h.files.setOpen('remote', 'img', true);
    h.files.panes.remote.selected = [{ rel: 'img/a.png', isDir: false }];
    h.files.remember();
    expect(h.saved.at(-1)).toEqual({
      siteId: 's1',
      memory: {
        local: [],
        remote: ['img'],
        selLocal: [],
        selRemote: [{ rel: 'img/a.png', isDir: false }],
      },
      linked: false,
    });
  });

  it.each([
    [true, { css: true }, { css: true }],
    [false, {}, { css: true }],
  ])('opens a folder on both sides only while coupled (%s)', (linked, local, remote) => {
    const h = harness();
    h.files.linked = linked;
    h.files.setOpen('remote', 'css', true);
    expect(h.files.panes.local.expanded).toEqual(local);
    expect(h.files.panes.remote.expanded).toEqual(remote);
  });
});

describe('opening a server file', () => {
  it('asks before a download overwrites unsaved editor changes, and stops when refused', async () => {
    const h = harness();
    h.editor['index.html'] = { name: 'index.html', dirty: true };
    h.refuse();
    await h.files.openFile('remote', 'index.html', file('index.html'));
    expect(h.questions).toEqual([
      'index.html has unsaved changes. Overwrite with the server file?',
    ]);
    expect(h.calls).toEqual([]);
  });

  it('trashes a local copy changed since its transfer when told to replace it, then opens it', async () => {
    const h = harness();
    h.queued.download = [{ localChanged: true }, 12];
    h.choose('replace');
    await h.files.openFile('remote', 'css/site.css', file('site.css'));
    expect(h.calls).toEqual([
      'download "s1", ["css/site.css"], 7',
      'localDelete "s1", ["css/site.css"]',
      'download "s1", ["css/site.css"]',
      'waitForJob 12',
      'reloadOpenFile s1 css/site.css',
      'openInEditor s1 css/site.css',
    ]);
    expect(h.log).toEqual(['ok 1 item(s) moved to the trash']);
  });

  it('opens the changed local copy as it is when told so, with no second download', async () => {
    const h = harness();
    h.answers.download = { localChanged: true };
    h.choose('open');
    await h.files.openFile('remote', 'a.html', file('a.html'));
    expect(h.calls).toEqual(['download "s1", ["a.html"], 7', 'openInEditor s1 a.html']);
  });
});

describe('clipboard', () => {
  it('pastes only into the site it came from', async () => {
    const h = harness();
    h.clipboard.value = { siteId: 's2', side: 'local', items: [{ rel: 'a', isDir: false }] };
    expect(h.files.clip).toBeNull();
    await h.files.paste('remote', '');
    expect(h.calls).toEqual([]);
  });

  it('copies within a side into the folder and onto the other side by name', async () => {
    const h = harness();
    h.files.copy('local', [{ rel: 'css/a.css', isDir: false }]);
    expect(h.log).toEqual(['info 1 item(s) copied (local)']);
    await h.files.paste('remote', 'styles');
    await h.files.paste('local', 'old/css');
    expect(h.calls).toEqual([
      'copyItems "s1", "local", [{"rel":"css/a.css","isDir":false}], "remote", "styles"',
      'copyItems "s1", "local", [{"rel":"css/a.css","isDir":false}], "local", "old/css"',
    ]);
    expect(h.files.panes.remote.selected).toEqual([{ rel: 'styles/a.css', isDir: false }]);
    expect(h.files.panes.local.selected).toEqual([{ rel: 'old/css', isDir: true }]);
    expect(h.files.panes.local.expanded).toEqual({ old: true, 'old/css': true });
  });
});

describe('deleting', () => {
  it('moves the top-most local items to the trash and selects their folder', async () => {
    const h = harness();
    const selection = [
      { rel: 'css', isDir: true },
      { rel: 'css/a.css', isDir: false },
    ];
    await h.files.remove('local', selection);
    expect(h.questions).toEqual(['Move 1 item(s) to the trash?\n\ncss/']);
    expect(h.calls).toEqual(['localDelete "s1", ["css"]']);
    expect(h.log).toEqual(['ok 1 item(s) moved to the trash']);
    expect(h.files.panes.local.selected).toEqual([]);
  });

  it('deletes server items one by one and logs each', async () => {
    const h = harness();
    await h.files.remove('remote', [
      { rel: 'img/a.png', isDir: false },
      { rel: 'img/b', isDir: true },
    ]);
    expect(h.calls).toEqual([
      'remoteDelete "s1", "img/a.png", false',
      'remoteDelete "s1", "img/b", true',
    ]);
    expect(h.log).toEqual(['ok Deleted (server): img/a.png', 'ok Deleted (server): img/b']);
    expect(h.files.panes.remote.selected).toEqual([{ rel: 'img', isDir: true }]);
  });

  it('deletes nothing when the question is refused', async () => {
    const h = harness();
    h.refuse();
    await h.files.remove('remote', [{ rel: 'a', isDir: false }]);
    expect(h.calls).toEqual([]);
  });
});

describe('dropping and moving', () => {
  it('moves items within a side, leaving one whose name the folder holds and one already there', async () => {
    const h = harness();
    h.answers.remoteList = [file('taken.html')];
    const moving = h.files.dropItems(
      'remote',
      [
        { rel: 'a/taken.html', isDir: false },
        { rel: 'a/doc', isDir: true },
        { rel: 'dest/here.txt', isDir: false },
      ],
      { side: 'remote', dir: 'dest' },
    );
    await moving;
    expect(h.calls).toEqual(['remoteList "s1", "dest"', 'remoteRename "s1", "a/doc", "dest/doc"']);
    expect(h.log).toEqual([
      'error Move: «dest/taken.html» already exists',
      'ok Moved (Server): a/doc → dest/doc',
    ]);
    expect(h.files.panes.remote.selected).toEqual([{ rel: 'dest/doc', isDir: true }]);
  });

  it('logs a failed move and clears the selection when nothing moved', async () => {
    const h = harness();
    h.answers.localList = [];
    h.fails.localRename = 'Site nicht gefunden';
    await h.files.dropItems('local', [{ rel: 'a.txt', isDir: false }], { side: 'local', dir: 'b' });
    expect(h.log).toEqual(['error Move: Site not found']);
    expect(h.files.panes.local.selected).toEqual([]);
  });

  it('transfers items dropped onto the other side and selects them there', async () => {
    const h = harness();
    await h.files.dropItems('local', [{ rel: 'css/a.css', isDir: false }], {
      side: 'remote',
      dir: 'www',
    });
    expect(h.calls).toEqual([
      'copyItems "s1", "local", [{"rel":"css/a.css","isDir":false}], "remote", "www"',
    ]);
    expect(h.files.panes.remote.selected).toEqual([{ rel: 'www/a.css', isDir: false }]);
  });

  it('copies files from the system once the user agrees, and selects them', async () => {
    const h = harness();
    await h.files.dropFiles(['/home/u/a.txt'], { side: 'local', dir: 'docs' });
    expect(h.questions).toEqual([
      'Copy 1 item(s) to local: /docs?\nFiles with the same name are overwritten.\n\na.txt',
    ]);
    expect(h.calls).toEqual(['dropPaths "s1", ["/home/u/a.txt"], "local", "docs"']);
    expect(h.files.panes.local.selected).toEqual([{ rel: 'docs/a.txt', isDir: false }]);
  });
});

describe('failures and keys', () => {
  it('logs a failed step with its word and the translated error', async () => {
    const h = harness();
    h.typeName('new');
    h.fails.remoteMkdir = 'Site nicht gefunden';
    await h.files.newFolder('remote', 'docs');
    expect(h.calls).toEqual(['remoteMkdir "s1", "docs/new"']);
    expect(h.log).toEqual(['error Create folder: Site not found']);
  });

  it.each([
    [{ key: 'c', ctrlKey: true }, true, 'info 1 item(s) copied (Server)'],
    [{ key: 'x', ctrlKey: true }, false, undefined],
  ])('takes the pane shortcut %o: %s', (init, taken, line) => {
    const h = harness();
    h.files.panes.remote.selected = [{ rel: 'a', isDir: false }];
    expect(h.files.onKey('remote', init as KeyboardEvent)).toBe(taken);
    expect(h.log[0]).toBe(line);
  });
});

describe('context menu', () => {
  const labels = (entries: ReturnType<typeof filesMenu>) =>
    entries.map((e) => ('separator' in e ? '-' : `${e.label}${e.disabled ? ' (off)' : ''}`));

  it('offers a folder row its toggle, the site address and a paste of the other side', () => {
    const h = harness();
    h.clipboard.value = { siteId: 's1', side: 'local', items: [{ rel: 'a', isDir: false }] };
    const folder = { rel: 'css', isDir: true };
    h.files.panes.remote.selected = [folder];
    expect(labels(filesMenu(h.files, 'remote', folder))).toEqual([
      'Expand',
      'Show in the file manager',
      'Open in browser',
      '-',
      'Download',
      'Synchronise folder',
      '-',
      'Copy',
      'Paste (1, upload)',
      '-',
      'New folder',
      'Rename',
      'Delete',
      '-',
      'Refresh',
    ]);
  });

  it('opens the sync view for the folder of the row', () => {
    const h = harness();
    const row = { rel: 'css/a.css', isDir: false };
    const entries = filesMenu(h.files, 'local', row);
    const sync = entries.find((e) => !('separator' in e) && e.hint === '/css') as MenuItem;
    sync.action();
    expect(h.files.syncRoot).toBe('css');
  });
});
