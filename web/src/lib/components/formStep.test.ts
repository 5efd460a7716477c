import { describe, expect, it } from 'vitest';
import { FormStep } from './formStep.svelte';

describe('FormStep', () => {
  it('is busy while the step runs and keeps its refusal in the page language', async () => {
    const form = new FormStep();
    let finish: (() => void) | undefined;
    const running = form.run(
      () => new Promise<void>((_, reject) => (finish = () => reject('Site nicht gefunden'))),
    );
    expect(form.busy).toBe(true);
    finish?.();
    await running;
    expect(form.busy).toBe(false);
    expect(form.error).toBe('Site not found');
  });

  it('forgets the last refusal when the next step starts', async () => {
    const form = new FormStep();
    await form.run(() => Promise.reject('Site nicht gefunden'));
    const next = form.run(async () => {});
    expect(form.error).toBe('');
    await next;
    expect(form.error).toBe('');
  });
});
