// The page's shared state: the site list, the current site and tab, the message log, the scan
// line, the open text prompt and the open question; the open site-settings tabs. Lives as
// long as the page.
import { t, translateMessage, uiLocale } from '$lib/i18n/translate.svelte';
import type { Site } from '$lib/types';

export type LogLevel = 'info' | 'ok' | 'error';

export interface LogEntry {
  time: string;
  msg: string;
  level: LogLevel;
}

export interface PendingPrompt {
  text: string;
  value: string;
  password: boolean;
  complete: (answer: string | null) => void;
}

/** One answer of a question: its value, its label (translated) and whether it is the default. */
export interface Choice {
  value: string;
  label: string;
  primary?: boolean;
}

export interface PendingQuestion {
  id: number;
  text: string;
  choices: Choice[];
  complete: (answer: string | null) => void;
}

export type Tab = 'files' | 'editor' | 'git' | 'logins';

export const appState = $state({
  sites: [] as Site[],
  currentId: '',
  tab: 'files' as Tab,
  log: [] as LogEntry[],
  progress: null as { text: string } | null,
  prompt: null as PendingPrompt | null,
  question: null as PendingQuestion | null,
});

export const settingsTabs = $state({ open: [] as string[], active: '' });

const LOG_LIMIT = 500;

function timeOfDay(): string {
  const now = new Date();
  try {
    return now.toLocaleTimeString(uiLocale());
  } catch {
    return now.toLocaleTimeString('en');
  }
}

/** Adds a log line (newest first, at most 500). Callers pass translated texts. */
export function addLog(msg: string, level: LogLevel = 'info'): void {
  appState.log.unshift({ time: timeOfDay(), msg, level });
  if (appState.log.length > LOG_LIMIT) appState.log.length = LOG_LIMIT;
}

/**
 * Logs a failed operation as an error line: the operation's translated word, ": " and the
 * translated error (for example "Hochladen: …").
 */
export function logFailure(word: string, error: unknown): void {
  addLog(`${t(word)}: ${translateMessage(error)}`, 'error');
}

/** Opens the text prompt; resolves with the answer, or null when cancelled or left empty. */
export function promptText(text: string, value = '', password = false): Promise<string | null> {
  appState.prompt?.complete(null);
  return new Promise((resolve) => {
    appState.prompt = {
      text,
      value,
      password,
      complete: (answer) => {
        appState.prompt = null;
        if (answer === null) return resolve(null);
        const result = password ? answer : answer.trim();
        resolve(result === '' ? null : result);
      },
    };
  });
}

let questionsAsked = 0;

/** Asks `text` with a button per choice; resolves with the chosen value, or null when the
 * question was cancelled (Escape, or a newer question took its place). */
export function askChoice(text: string, choices: Choice[]): Promise<string | null> {
  appState.question?.complete(null);
  const id = ++questionsAsked;
  return new Promise((resolve) => {
    appState.question = {
      id,
      text,
      choices,
      complete: (answer) => {
        // The state holds a proxy of the question, so it is recognised by its number.
        if (appState.question?.id === id) appState.question = null;
        resolve(answer);
      },
    };
  });
}

export function currentSite(): Site | undefined {
  return appState.sites.find((s) => s.id === appState.currentId);
}

/** The current site id for a changed list: kept while the list holds it, else the first site. */
export function currentAfterChange(sites: Site[], currentId: string): string {
  if (sites.some((s) => s.id === currentId)) return currentId;
  return sites[0]?.id ?? '';
}

export function openSettingsTab(id: string): void {
  if (!settingsTabs.open.includes(id)) settingsTabs.open.push(id);
  settingsTabs.active = id;
}

/** Closes one settings tab (its right neighbour takes over), or all without an id. */
export function closeSettingsTab(id?: string): void {
  if (id === undefined) {
    settingsTabs.open = [];
    settingsTabs.active = '';
    return;
  }
  const index = settingsTabs.open.indexOf(id);
  if (index < 0) return;
  settingsTabs.open.splice(index, 1);
  if (settingsTabs.active !== id) return;
  const open = settingsTabs.open;
  settingsTabs.active = open.length === 0 ? '' : open[Math.min(index, open.length - 1)];
}
