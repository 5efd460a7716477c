import { afterEach, expect, it } from 'vitest';
import { appState } from './app.svelte';
import { reloadSites } from './sites';

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

it('keeps the newest list when an older answer arrives after it', async () => {
  const answers: Array<(value: unknown) => void> = [];
  (globalThis as { window?: unknown }).window = {
    __stagekeeper: { invoke: () => new Promise((resolve) => answers.push(resolve)) },
  };
  const older = reloadSites();
  const newer = reloadSites();
  answers[1]([{ id: 'new' }]);
  await newer;
  answers[0]([{ id: 'old' }]);
  await older;
  expect(appState.sites.map((s) => s.id)).toEqual(['new']);
});
