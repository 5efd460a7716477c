import { describe, expect, it } from 'vitest';
import type { Site } from '$lib/types';
import {
  addLog,
  appState,
  askChoice,
  closeSettingsTab,
  currentAfterChange,
  logFailure,
  openSettingsTab,
  promptText,
  settingsTabs,
} from './app.svelte';

describe('addLog', () => {
  it('keeps the 500 newest entries, newest first', () => {
    for (let i = 1; i <= 501; i++) addLog(`m${i}`, i === 501 ? 'error' : 'info');
    expect(appState.log).toHaveLength(500);
    expect(appState.log[0]).toMatchObject({ msg: 'm501', level: 'error' });
    expect(appState.log[499].msg).toBe('m2');
  });
});

describe('logFailure', () => {
  it.each([
    ['an error text of the back end', 'Ungültige ID', 'Upload: Invalid ID'],
    ['a text the table does not know, as it stands', 'Verbindung weg', 'Upload: Verbindung weg'],
  ])('logs the translated word and %s as an error line', (_what, error, line) => {
    logFailure('Hochladen', error);
    expect(appState.log[0]).toMatchObject({ msg: line, level: 'error' });
  });
});

describe('promptText', () => {
  it('trims a text answer and counts blanks only as no answer', async () => {
    const first = promptText('Name');
    appState.prompt!.complete('  neu  ');
    expect(await first).toBe('neu');
    const second = promptText('Name');
    appState.prompt!.complete('   ');
    expect(await second).toBeNull();
    expect(appState.prompt).toBeNull();
  });

  it('keeps the blanks of a password', async () => {
    const answer = promptText('Passwort', '', true);
    expect(appState.prompt!.password).toBe(true);
    appState.prompt!.complete(' geheim ');
    expect(await answer).toBe(' geheim ');
  });
});

describe('askChoice', () => {
  const choices = [
    { value: 'replace', label: 'Replace' },
    { value: 'open', label: 'Open', primary: true },
  ];

  it('answers the chosen value and closes the question', async () => {
    const answer = askChoice('Ersetzen?', choices);
    appState.question!.complete('open');
    expect([await answer, appState.question]).toEqual(['open', null]);
  });

  it('cancels an open question when a newer one comes, which stays open', async () => {
    const first = askChoice('Erste?', choices);
    const second = askChoice('Zweite?', choices);
    expect(await first).toBeNull();
    expect(appState.question?.text).toBe('Zweite?');
    appState.question!.complete(null);
    expect([await second, appState.question]).toEqual([null, null]);
  });
});

describe('settings tabs', () => {
  it('closing the active middle tab activates the one to its right', () => {
    ['a', 'b', 'c'].forEach(openSettingsTab);
    openSettingsTab('b');
    closeSettingsTab('b');
    expect(settingsTabs).toEqual({ open: ['a', 'c'], active: 'c' });
    closeSettingsTab('c');
    expect(settingsTabs.active).toBe('a');
    closeSettingsTab('zz');
    closeSettingsTab();
    expect(settingsTabs).toEqual({ open: [], active: '' });
  });
});

describe('currentAfterChange', () => {
  const sites = (...ids: string[]) => ids.map((id) => ({ id }) as Site);
  it.each([
    ['keeps a current site that is still listed', sites('a', 'b'), 'b', 'b'],
    ['takes the first site when the current one was removed', sites('a', 'b'), 'gone', 'a'],
    ['takes the first imported site when there was none', sites('neu'), '', 'neu'],
    ['leaves no current site in an empty list', sites(), 'gone', ''],
  ])('%s', (_what, list, current, expected) => {
    expect(currentAfterChange(list, current)).toBe(expected);
  });
});
