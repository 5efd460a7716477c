import { describe, expect, it } from 'vitest';
import {
  changeMeaning,
  currentPath,
  gitControls,
  toSiteRelative,
  type GitStatus,
} from './gitRules';

function status(fields: Partial<GitStatus> = {}): GitStatus {
  return {
    isRepo: true,
    root: '/home/u/site',
    branch: 'main',
    upstream: 'origin/main',
    ahead: 0,
    behind: 0,
    remoteUrl: 'https://git.test/site.git',
    files: [{ code: ' M', path: 'index.html' }],
    ...fields,
  };
}

describe('changeMeaning', () => {
  it.each([
    [' M', 'modified'],
    ['MM', 'modified'],
    ['A ', 'new'],
    [' D', 'deleted'],
    ['R ', 'renamed'],
    ['??', 'new'],
    ['UU', 'conflict'],
    ['C ', 'C '],
    ['!!', '!!'],
    ['  ', '  '],
    ['', ''],
  ])('code %j means %j', (code, word) => {
    expect(changeMeaning(code)).toBe(word);
  });

  it('does not take inherited object keys for codes', () => {
    expect(changeMeaning('constructor')).toBe('constructor');
  });
});

describe('gitControls', () => {
  it('opens everything for a repository with changes, upstream, remote and a message', () => {
    expect(gitControls(status(), 'Fix', false)).toEqual({
      refresh: true,
      pull: true,
      push: true,
      commit: true,
      commitPush: true,
    });
  });

  it('closes everything while an action runs', () => {
    expect(gitControls(status(), 'Fix', true)).toEqual({
      refresh: false,
      pull: false,
      push: false,
      commit: false,
      commitPush: false,
    });
  });

  it.each([
    [
      'a message of only blanks and line breaks',
      status(),
      ' \n\t ',
      { commit: false, commitPush: false },
    ],
    [
      'a message with surrounding blank lines',
      status(),
      '\n\nFix\n\n',
      { commit: true, commitPush: true },
    ],
    ['no changed files', status({ files: [] }), 'Fix', { commit: false, commitPush: false }],
    ['a branch without upstream', status({ upstream: '' }), 'Fix', { pull: false, push: true }],
    [
      'no remote origin',
      status({ remoteUrl: '' }),
      'Fix',
      { push: false, commit: true, commitPush: false },
    ],
  ])('%s', (_what, s, message, expected) => {
    expect(gitControls(s, message, false)).toMatchObject(expected);
  });
});

describe('toSiteRelative', () => {
  it.each([
    ['the site folder is the top folder', '/r', '/r', 'a/b.txt', 'a/b.txt'],
    ['a trailing slash on the site folder', '/r', '/r/', 'a.txt', 'a.txt'],
    ['a site folder below the top folder', '/r', '/r/www/shop', 'www/shop/css/a.css', 'css/a.css'],
    ['the same below a trailing slash', '/r', '/r/www/', 'www/index.html', 'index.html'],
    ['a file outside the site folder', '/r', '/r/www', 'README.md', null],
    ['a sibling folder that shares the beginning', '/r', '/r/www', 'www2/a.txt', null],
    ['a repository at the file system root', '/', '/srv/site', 'srv/site/a.txt', 'a.txt'],
    ['names that differ only in case', '/r', '/r/Www', 'www/a.txt', null],
    ['a top folder that differs in case: not under it', '/R', '/r/www', 'www/a.txt', 'www/a.txt'],
    [
      'a folder beside the root that shares its beginning',
      '/r',
      '/r2/www',
      'www/a.txt',
      'www/a.txt',
    ],
    ['a backslash is part of a name on Linux', '/r', '/r/a\\b', 'a\\b/c.txt', 'c.txt'],
  ])('%s', (_what, root, folder, path, expected) => {
    expect(toSiteRelative(root, folder, path)).toBe(expected);
  });
});

describe('currentPath', () => {
  it.each([
    [{ code: ' M', path: 'a -> b.txt' }, 'a -> b.txt'],
    [{ code: 'R ', path: 'old.txt -> new.txt' }, 'new.txt'],
    [{ code: 'C ', path: 'a.txt -> "b c.txt' }, 'b c.txt'],
    [{ code: 'RM', path: 'no-arrow.txt' }, 'no-arrow.txt'],
  ])('%j opens %j', (file, path) => {
    expect(currentPath(file)).toBe(path);
  });
});
