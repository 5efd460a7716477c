import { describe, expect, it } from 'vitest';
import type { CompareRow } from '$lib/types';
import { SyncSession, type SyncDeps } from './syncSession.svelte';

interface Pending<T> {
  resolve(value: T): void;
  reject(error: unknown): void;
}

// The page starts in English, so the log lines are the English ones.
// A scripted back end: every call waits until the test answers it, so the test sets the order.
function harness(currentSite = 's1') {
  const compares: Array<{ siteId: string; rel: string } & Pending<CompareRow[]>> = [];
  const applies: Array<{ args: unknown[] } & Pending<number>> = [];
  const jobs: Array<{ id: number } & Pending<unknown>> = [];
  const log: string[] = [];
  let confirmAnswer = true;
  const questions: string[] = [];
  const deps: SyncDeps = {
    compare: (siteId, rel) =>
      new Promise((resolve, reject) => compares.push({ siteId, rel, resolve, reject })),
    markSame: async (_siteId, rels) => rels.length,
    apply: (...args) => new Promise((resolve, reject) => applies.push({ args, resolve, reject })),
    waitForJob: (id) => new Promise((resolve, reject) => jobs.push({ id, resolve, reject })),
    confirm: async (message) => (questions.push(message), confirmAnswer),
    log: (message, level) => log.push(`${level} ${message}`),
    currentSiteId: () => currentSite,
  };
  return {
    session: new SyncSession(deps),
    compares,
    applies,
    jobs,
    log,
    questions,
    refuse: () => (confirmAnswer = false),
  };
}

const row = (
  rel: string,
  status: string,
  local: number | null,
  remote: number | null,
): CompareRow => ({
  rel,
  status,
  localSize: local,
  localMtime: local === null ? null : 1,
  remoteSize: remote,
  remoteMtime: remote === null ? null : 2,
});
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('comparing', () => {
  it('keeps busy while a newer compare runs and drops the overtaken answer', async () => {
    const h = harness();
    h.session.open('s1', 'docs');
    void h.session.compare();
    h.compares[0].resolve([row('docs/old', 'localOnly', 1, null)]);
    await settle();
    expect(h.session.busy).toBe(true);
    expect(h.session.compared).toBe(false);
    h.compares[1].resolve([row('docs/new', 'localOnly', 1, null)]);
    await settle();
    expect(h.session.busy).toBe(false);
    expect(h.session.rows.map((r) => r.rel)).toEqual(['docs/new']);
    expect(h.log).toEqual(['ok Comparison: 1 files, 1 with action']);
  });

  it('drops the answer and the failure of a scope no longer shown', async () => {
    const h = harness();
    h.session.open('s1', 'docs');
    h.session.open('s1', 'img');
    expect(h.compares.map((c) => c.rel)).toEqual(['docs', 'img']);
    h.compares[0].reject('Server meldet: 550 nope');
    h.compares[1].resolve([row('img/a.png', 'probablySame', 3, 3)]);
    await settle();
    expect(h.session.rows.map((r) => r.rel)).toEqual(['img/a.png']);
    expect(h.log).toEqual(['ok Comparison: 1 files, 0 with action']);
  });

  it('logs a failed compare and keeps the earlier result', async () => {
    const h = harness();
    h.session.open('s1', '');
    h.compares[0].resolve([row('a', 'upload', 1, 1)]);
    await settle();
    void h.session.compare();
    h.compares[1].reject('Site nicht gefunden');
    await settle();
    expect(h.session.rows.map((r) => r.rel)).toEqual(['a']);
    expect(h.session.compared).toBe(true);
    expect(h.session.busy).toBe(false);
    expect(h.log.at(-1)).toBe('error Comparison: Site not found');
  });
});

describe('marking and running', () => {
  async function compared(rows: CompareRow[]) {
    const h = harness();
    h.session.open('s1', '');
    h.compares[0].resolve(rows);
    await settle();
    return h;
  }

  it('marks every probably-same row, hidden or not, then compares again', async () => {
    const h = await compared([
      row('a', 'probablySame', 1, 1),
      row('b', 'different', 1, 2),
      row('c', 'probablySame', 4, 4),
    ]);
    void h.session.markSame();
    await settle();
    expect(h.log.at(-1)).toBe('ok 2 file(s) marked as synchronised');
    expect(h.compares).toHaveLength(2);
    expect(h.session.busy).toBe(true);
  });

  it('sends nothing when the delete question is not answered with OK', async () => {
    const h = await compared([row('a', 'different', 1, 2)]);
    h.session.rows[0].action = 'delRemote';
    h.refuse();
    await h.session.run();
    expect(h.questions).toHaveLength(1);
    expect(h.applies).toHaveLength(0);
  });

  it('runs uploads without asking, waits for the job, then compares again', async () => {
    const h = await compared([row('a', 'localOnly', 1, null), row('b', 'same', 1, 1)]);
    const running = h.session.run();
    await settle();
    expect(h.questions).toEqual([]);
    expect(h.applies[0].args).toEqual(['s1', ['a'], [], []]);
    h.applies[0].resolve(7);
    await settle();
    expect(h.jobs.map((j) => j.id)).toEqual([7]);
    expect(h.compares).toHaveLength(1);
    h.jobs[0].resolve({ state: 'error' });
    await settle();
    expect(h.compares).toHaveLength(2);
    h.compares[1].resolve([]);
    await running;
    expect(h.session.busy).toBe(false);
  });

  it('logs a refused run and ends busy', async () => {
    const h = await compared([row('a', 'localOnly', 1, null)]);
    const running = h.session.run();
    await settle();
    h.applies[0].reject('Site nicht gefunden');
    await running;
    expect(h.log.at(-1)).toBe('error Synchronise: Site not found');
    expect(h.session.busy).toBe(false);
  });
});
