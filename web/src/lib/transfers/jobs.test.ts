import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState } from '$lib/state/app.svelte';
import { prefs } from '$lib/state/prefs.svelte';
import type { JobProgress } from '$lib/types';
import { applyJobEvent, jobClock, jobLabel, jobList, waitForJob } from './jobs.svelte';

let nextId = 100;
let now = 0;
const snap = (over: Partial<JobProgress>): JobProgress => ({
  id: nextId,
  siteId: 's',
  label: 'Hochladen: a.txt',
  state: 'running',
  scanning: false,
  scanDir: '',
  total: 10,
  done: 0,
  failed: 0,
  bytes: 0,
  current: [],
  errors: [],
  ...over,
});
const logs = () => appState.log.map((l) => `${l.level} ${l.msg}`).reverse();

beforeEach(() => {
  nextId++;
  appState.log = [];
  prefs.lang = 'de';
  jobClock.now = () => now;
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('applyJobEvent', () => {
  it('smooths the rate from samples at least 200 ms apart', () => {
    now = 1000;
    applyJobEvent(snap({ bytes: 0 }));
    now = 1250;
    applyJobEvent(snap({ bytes: 500_000 }));
    const job = () => jobList.list.find((j) => j.id === nextId)!;
    expect(job().rate).toBe(1_000_000);
    now = 1350;
    applyJobEvent(snap({ bytes: 900_000 }));
    expect(job().rate).toBe(1_000_000);
    now = 1500;
    applyJobEvent(snap({ bytes: 1_000_000 }));
    expect(job().rate).toBe(500_000 + 1_000_000);
  });

  it('logs the first 50 errors, the number of the rest, then the summary', () => {
    const errors = Array.from({ length: 120 }, (_, i) => `f${i}: kaputt`);
    applyJobEvent(snap({ state: 'error', done: 3, failed: 120, errors }));
    const lines = logs();
    expect(lines).toHaveLength(52);
    expect(lines[0]).toBe('error Hochladen: a.txt: f0: kaputt');
    expect(lines[50]).toBe('error Hochladen: a.txt: 70 weitere Fehler');
    expect(lines[51]).toBe('error Hochladen: a.txt: 3 fertig, 120 fehlgeschlagen');
  });

  it('removes a done job after 4 seconds and keeps a failed one', () => {
    applyJobEvent(snap({ state: 'done', done: 2 }));
    const failed = ++nextId;
    applyJobEvent(snap({ state: 'error' }));
    vi.advanceTimersByTime(4000);
    expect(jobList.list.map((j) => j.id)).toContain(failed);
    expect(jobList.list.map((j) => j.id)).not.toContain(failed - 1);
    expect(logs()[0]).toBe('ok Hochladen: a.txt: 2 Datei(en) fertig');
  });

  it('ignores events after the final one and logs a cancel with its counts', () => {
    applyJobEvent(snap({ state: 'cancelled', done: 1, total: 4 }));
    applyJobEvent(snap({ state: 'running', done: 2 }));
    expect(jobList.list.find((j) => j.id === nextId)?.state).toBe('cancelled');
    expect(logs()).toEqual(['info Hochladen: a.txt: abgebrochen (1/4)']);
  });
});

describe('waitForJob', () => {
  it('resolves waiters registered before and after the end', async () => {
    const early = [waitForJob(nextId), waitForJob(nextId)];
    applyJobEvent(snap({ state: 'done' }));
    const late = waitForJob(nextId);
    for (const p of [...early, late]) expect((await p).state).toBe('done');
  });
});

describe('jobLabel', () => {
  it('translates the verb and the item count, but not a file name', () => {
    prefs.lang = 'en';
    expect(jobLabel('Hochladen: 3 Elemente')).toBe('Upload: 3 items');
    expect(jobLabel('Hochladen: index.html')).toBe('Upload: index.html');
    prefs.lang = 'de';
    expect(jobLabel('Hochladen: 3 Elemente')).toBe('Hochladen: 3 Elemente');
  });
});
