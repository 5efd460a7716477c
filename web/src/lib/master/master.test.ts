import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  MASTER_REQUIRED,
  finishMasterDialog,
  lockMaster,
  masterGate,
  masterUiState,
  refreshMasterStatus,
  withMasterRetry,
} from './master.svelte';
import { errorLine, newPasswordProblem } from './rules';

// A scripted back end: each command answers from `replies` (a value, or an Error to fail).
let calls: string[] = [];
let replies: Record<string, unknown> = {};

beforeEach(() => {
  calls = [];
  replies = {};
  Object.assign(masterUiState, { configured: true, unlocked: false, email: '', dialog: null });
  (globalThis as { window?: unknown }).window = {
    __stagekeeper: {
      invoke: (name: string) => {
        calls.push(name);
        const reply = replies[name];
        return reply instanceof Error
          ? Promise.reject(reply.message)
          : Promise.resolve(reply ?? null);
      },
    },
  };
});

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

const status = (configured: boolean, unlocked: boolean, email = 'a***@b.ch') => ({
  configured,
  unlocked,
  email,
});
const tick = () => new Promise((r) => setTimeout(r, 0));

describe('refreshMasterStatus', () => {
  it('asks for the setup when no master password exists', async () => {
    replies.master_status = status(false, false, '');
    await refreshMasterStatus();
    expect(masterUiState).toEqual({
      configured: false,
      unlocked: false,
      email: '',
      dialog: 'setup',
    });
  });

  it('keeps the record when the status call fails, so no setup opens at start', async () => {
    replies.master_status = new Error('Command master_status not found');
    await refreshMasterStatus();
    expect(masterUiState.configured).toBe(true);
    expect(masterUiState.dialog).toBeNull();
  });
});

describe('masterGate', () => {
  it('answers true at once while the back end is unlocked', async () => {
    replies.master_status = status(true, true);
    expect(await masterGate()).toBe(true);
    expect(masterUiState.dialog).toBeNull();
  });

  it('opens the unlock dialog and gives every waiter the same outcome', async () => {
    replies.master_status = status(true, false);
    const first = masterGate();
    const second = masterGate();
    await tick();
    expect(masterUiState.dialog).toBe('unlock');
    finishMasterDialog(false);
    expect(await Promise.all([first, second])).toEqual([false, false]);
    expect(masterUiState.unlocked).toBe(false);
  });
});

describe('withMasterRetry', () => {
  it('runs the action again once after a successful unlock', async () => {
    replies.master_status = status(true, false);
    let runs = 0;
    const result = withMasterRetry(async () => {
      runs += 1;
      if (runs === 1) throw MASTER_REQUIRED;
      return 'geheim';
    });
    await tick();
    expect(masterUiState.dialog).toBe('unlock');
    finishMasterDialog(true);
    expect(await result).toBe('geheim');
    expect(runs).toBe(2);
  });

  it('passes on the second failure without a third run or a second dialog', async () => {
    replies.master_status = status(true, false);
    let runs = 0;
    const result = withMasterRetry(async () => {
      runs += 1;
      throw runs === 1 ? MASTER_REQUIRED : 'Kein Passwort gespeichert';
    });
    await tick();
    finishMasterDialog(true);
    await expect(result).rejects.toBe('Kein Passwort gespeichert');
    expect(runs).toBe(2);
  });

  it('gives the first refusal back when the dialog is dismissed', async () => {
    replies.master_status = status(true, false);
    masterUiState.unlocked = true;
    const result = withMasterRetry(() => Promise.reject(MASTER_REQUIRED));
    await tick();
    expect(masterUiState.unlocked).toBe(false);
    finishMasterDialog(false);
    await expect(result).rejects.toBe(MASTER_REQUIRED);
  });

  it.each([
    'Master-Passwort erforderlich: x',
    'master-passwort erforderlich',
    'Site nicht gefunden',
  ])('does not ask for the master password on %j', async (text) => {
    await expect(withMasterRetry(() => Promise.reject(text))).rejects.toBe(text);
    expect(calls).toEqual([]);
    expect(masterUiState.dialog).toBeNull();
  });
});

describe('lockMaster', () => {
  it('locks the mirror only after the back end locked', async () => {
    masterUiState.unlocked = true;
    replies.master_lock = new Error('kaputt');
    await expect(lockMaster()).rejects.toBe('kaputt');
    expect(masterUiState.unlocked).toBe(true);
    replies.master_lock = null;
    await lockMaster();
    expect(masterUiState.unlocked).toBe(false);
  });
});

describe('newPasswordProblem', () => {
  it.each([
    ['1234567', '1234567', 'Mindestens 8 Zeichen'],
    ['12345678', '1234567x', 'Die Passwörter stimmen nicht überein'],
    ['12345678', '12345678', undefined],
    ['🔑🔑🔑🔑', '🔑🔑🔑🔑', undefined],
  ])('%j / %j', (password, repeated, problem) => {
    expect(newPasswordProblem(password, repeated)).toBe(problem);
  });
});

describe('errorLine', () => {
  const base = {
    mode: 'setup' as const,
    refusal: '',
    checked: undefined,
    password: '',
    repeated: '',
  };
  it.each([
    [
      'a refusal of the back end comes first',
      { refusal: 'Falscher Code', checked: 'Mindestens 8 Zeichen', password: 'kurz' },
      { text: 'Falscher Code', translate: false },
    ],
    [
      'the check of the last submit while the password is still short',
      { checked: 'Mindestens 8 Zeichen', password: 'kurz', repeated: 'kurz' },
      { text: 'Mindestens 8 Zeichen', translate: true },
    ],
    [
      'nothing once the password is long enough',
      { checked: 'Mindestens 8 Zeichen', password: 'lang-genug' },
      null,
    ],
    [
      'the mismatch as it is typed, once the short password is fixed',
      { checked: 'Mindestens 8 Zeichen', password: 'lang-genug', repeated: 'lang' },
      { text: 'Die Passwörter stimmen nicht überein', translate: true },
    ],
    [
      'no mismatch hint while unlocking',
      { mode: 'unlock' as const, password: 'a', repeated: 'b' },
      null,
    ],
  ])('%s', (_what, fields, expected) => {
    expect(errorLine({ ...base, ...fields })).toEqual(expected);
  });
});
