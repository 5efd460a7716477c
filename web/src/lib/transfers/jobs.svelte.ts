// jobList: the latest "job" snapshot of every job the page has heard of, with a smoothed
// transfer rate; a job's errors and summary go to the log when it ends, and any view can wait
// for a job's end (waitForJob), also after it has already ended. Page thread only.
import { t, translateMessage } from '$lib/i18n/translate.svelte';
import { listen } from '$lib/shell';
import { addLog } from '$lib/state/app.svelte';
import type { JobProgress } from '$lib/types';

export interface JobEntry extends JobProgress {
  rate: number;
}

const FINISHED = new Set(['done', 'error', 'cancelled']);
const ERROR_LINES = 50;
const REMOVE_AFTER_MS = 4000;
const SAMPLE_MS = 200;

export function isJobFinished(job: { state: string }): boolean {
  return FINISHED.has(job.state);
}

export const jobList = $state({ list: [] as JobEntry[] });

const finishedJobs = new Map<number, JobProgress>();
const jobWaiters = new Map<number, Array<(job: JobProgress) => void>>();
const rateSamples = new Map<number, { bytes: number; time: number }>();

/** The clock of the rate samples; tests replace it. */
export const jobClock = { now: () => performance.now() };

/** The display form of a back-end job title: translated, with "{n} Elemente" in the language. */
export function jobLabel(title: string): string {
  const text = translateMessage(title);
  const m = /^(.*: )(\d+) Elemente$/s.exec(text);
  return m ? m[1] + t('{n} Elemente', { n: m[2] }) : text;
}

function rateOf(job: JobProgress, previous: number): number {
  const now = jobClock.now();
  const sample = rateSamples.get(job.id);
  if (!sample) {
    rateSamples.set(job.id, { bytes: job.bytes, time: now });
    return previous;
  }
  if (now - sample.time < SAMPLE_MS) return previous;
  rateSamples.set(job.id, { bytes: job.bytes, time: now });
  return previous * 0.5 + ((job.bytes - sample.bytes) / (now - sample.time)) * 1000 * 0.5;
}

function logEnd(job: JobProgress) {
  const label = jobLabel(job.label);
  const errors = job.errors ?? [];
  for (const e of errors.slice(0, ERROR_LINES)) addLog(`${label}: ${translateMessage(e)}`, 'error');
  if (errors.length > ERROR_LINES) {
    addLog(`${label}: ${t('{n} weitere Fehler', { n: errors.length - ERROR_LINES })}`, 'error');
  }
  if (job.state === 'cancelled') {
    addLog(`${label}: ${t('abgebrochen')} (${job.done}/${job.total})`, 'info');
  } else if (job.state === 'done') {
    addLog(`${label}: ${t('{n} Datei(en) fertig', { n: job.done })}`, 'ok');
  } else {
    const counts = { done: job.done, failed: job.failed };
    addLog(`${label}: ${t('{done} fertig, {failed} fehlgeschlagen', counts)}`, 'error');
  }
}

export function applyJobEvent(job: JobProgress): void {
  const index = jobList.list.findIndex((j) => j.id === job.id);
  const old = index >= 0 ? jobList.list[index] : undefined;
  if (old && isJobFinished(old)) return;
  const entry: JobEntry = { ...job, rate: rateOf(job, old?.rate ?? 0) };
  if (index >= 0) jobList.list[index] = entry;
  else jobList.list.push(entry);
  if (!isJobFinished(job)) return;
  rateSamples.delete(job.id);
  logEnd(job);
  finishedJobs.set(job.id, job);
  const waiters = jobWaiters.get(job.id) ?? [];
  jobWaiters.delete(job.id);
  for (const resolve of waiters) resolve(job);
  if (job.state !== 'error') setTimeout(() => removeJob(job.id), REMOVE_AFTER_MS);
}

/** The job's final snapshot, at once when the job has already ended. */
export function waitForJob(id: number): Promise<JobProgress> {
  const done = finishedJobs.get(id);
  if (done) return Promise.resolve(done);
  return new Promise((resolve) => {
    const list = jobWaiters.get(id) ?? [];
    list.push(resolve);
    jobWaiters.set(id, list);
  });
}

export function removeJob(id: number): void {
  const index = jobList.list.findIndex((j) => j.id === id);
  if (index >= 0) jobList.list.splice(index, 1);
}

export function listenJobEvents(): () => void {
  return listen<JobProgress>('job', applyJobEvent);
}
