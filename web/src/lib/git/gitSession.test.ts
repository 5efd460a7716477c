import { describe, expect, it } from 'vitest';
import type { GitStatus } from './gitRules';
import { GitSession, type GitDeps } from './gitSession.svelte';

function repo(branch: string): GitStatus {
  return {
    isRepo: true,
    root: '/r',
    branch,
    upstream: '',
    ahead: 0,
    behind: 0,
    remoteUrl: '',
    files: [],
  };
}

// A session whose status answers come from `answers` (a function per call) and whose log and
// command calls are recorded in `events`, in the order they happen.
function session(answers: Array<(siteId: string) => Promise<GitStatus>>) {
  const events: string[] = [];
  const deps: GitDeps = {
    status: (siteId) => {
      events.push(`status ${siteId}`);
      const next = answers.shift();
      return next ? next(siteId) : Promise.reject('no answer');
    },
    log: (msg, level) => events.push(`${level}: ${msg}`),
    errorText: (e) => `[${String(e)}]`,
  };
  return { git: new GitSession(deps), events };
}

describe('GitSession', () => {
  it('a failed first status keeps the view loading and logs it with the Git prefix', async () => {
    const { git, events } = session([() => Promise.reject('kaputt')]);
    await git.show('s1');
    expect(git.status).toBeNull();
    expect(events).toEqual(['status s1', 'error: Git: [kaputt]']);
  });

  it('a failed refresh keeps the status that was shown', async () => {
    const { git } = session([async () => repo('main'), () => Promise.reject('weg')]);
    await git.show('s1');
    await git.refresh();
    expect(git.status?.branch).toBe('main');
  });

  it('a successful commit shows the answer, logs OK, empties the message and refreshes', async () => {
    const { git, events } = session([async () => repo('main'), async () => repo('main')]);
    await git.show('s1');
    git.message = '  Fix\n';
    const sent: string[] = [];
    const busyDuringCall: boolean[] = [];
    await git.commit(async (siteId, message) => {
      busyDuringCall.push(git.busy);
      sent.push(`${siteId}:${message}`);
      return '[main abc] Fix';
    });
    expect(sent).toEqual(['s1:  Fix\n']);
    expect(busyDuringCall).toEqual([true]);
    expect(git.busy).toBe(false);
    expect(git.output).toBe('[main abc] Fix');
    expect(git.message).toBe('');
    expect(events.slice(1)).toEqual(['ok: Commit OK', 'status s1']);
  });

  it('a failed action shows the translated error, keeps the message and still refreshes', async () => {
    const { git, events } = session([async () => repo('main'), async () => repo('main')]);
    await git.show('s1');
    git.message = 'Fix';
    await git.commit(() => Promise.reject('nichts zu committen'));
    expect(git.output).toBe('[nichts zu committen]');
    expect(git.message).toBe('Fix');
    expect(git.busy).toBe(false);
    expect(events.slice(1)).toEqual(['error: Commit: [nichts zu committen]', 'status s1']);
  });

  it('commit and push pushes after a failed commit, refreshing after each step', async () => {
    const ok = async () => repo('main');
    const { git, events } = session([ok, ok, ok]);
    await git.show('s1');
    git.message = 'Fix';
    await git.commitAndPush(
      () => Promise.reject('hook refused'),
      async () => 'To origin\n   main -> main',
    );
    expect(events.slice(1)).toEqual([
      'error: Commit: [hook refused]',
      'status s1',
      'ok: Push OK',
      'status s1',
    ]);
    expect(git.output).toBe('To origin\n   main -> main');
    expect(git.message).toBe('Fix');
  });

  it('a status of the site shown before is dropped after a change of site', async () => {
    let answerFirst: (s: GitStatus) => void = () => {};
    const { git } = session([
      () => new Promise((resolve) => (answerFirst = resolve)),
      async () => repo('second'),
    ]);
    const first = git.show('s1');
    await git.show('s2');
    answerFirst(repo('first'));
    await first;
    expect(git.status?.branch).toBe('second');
  });

  it('a change of site empties status and output but keeps the message', async () => {
    const { git } = session([
      async () => repo('main'),
      async () => repo('main'),
      () => new Promise(() => {}),
    ]);
    await git.show('s1');
    await git.run('Init', async () => 'Initialized');
    git.message = 'Entwurf';
    void git.show('s2');
    expect(git.status).toBeNull();
    expect(git.output).toBe('');
    expect(git.message).toBe('Entwurf');
  });
});
